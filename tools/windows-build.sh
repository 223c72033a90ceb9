#!/usr/bin/env bash
# Builds the game for 64-bit Windows on Debian and packs laia-windows-x64.zip:
#   tools/windows-build.sh           the zip (build-windows/laia-windows-x64.zip)
#   tools/windows-build.sh --test    the zip, then the Windows programs under Wine: the whole
#                                    game byte for byte against the Linux laia-run, and the
#                                    window against laia-run's screens on a private Xvfb
#
# The Windows libraries (SDL2, and zlib and libpng for laia-run.exe) are built from Debian's
# own source packages with the MinGW-w64 cross compiler; their sources and builds are kept in
# LAIA_WINDOWS_CACHE (default ~/.cache/laia-windows), so a second run only builds the game.
# The build folder (LAIA_WINDOWS_BUILD, default build-windows) holds the native build that
# draws the pictures, the cross build, the Wine prefix and the zip.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

run_tests=0
for arg in "$@"; do
  case $arg in
    --test) run_tests=1 ;;
    -h | --help)
      sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "windows-build.sh: unknown option '$arg' (--test, --help)" >&2
      exit 2
      ;;
  esac
done

out=${LAIA_WINDOWS_BUILD:-$root/build-windows}
cache=${LAIA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/laia-windows}
host=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
mkdir -p "$out" "$cache"
out=$(cd "$out" && pwd)
cache=$(cd "$cache" && pwd)

say() { printf '== %s\n' "$*"; }

# ---- Debian packages ------------------------------------------------------------------------
packages=(cmake make g++ pkg-config g++-mingw-w64-x86-64 dpkg-dev zip
  libgif-dev libpng-dev libsdl2-dev)
if [ "$run_tests" = 1 ]; then
  packages+=(wine64 xvfb xdotool libx11-dev libgtest-dev)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=900 install -y "${missing[@]}"
fi

# ---- Debian's sources of the libraries ------------------------------------------------------
# A private apt configuration with a deb-src entry for the archive this machine already uses,
# so the machine's own apt set-up is left as it is.
apt_dir=$cache/apt
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=-"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=-")

# The first archive of the machine's apt sources, as "URI SUITE COMPONENTS...".
first_archive() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = uri = suite = comps = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          split($i, kv, ":[ \t]*")
          key = tolower(kv[1]); value = substr($i, length(kv[1]) + 2); sub(/^[ \t]+/, "", value)
          if (key == "types") types = value
          if (key == "uris") { split(value, u, /[ \t]+/); uri = u[1] }
          if (key == "suites") { split(value, s, /[ \t]+/); suite = s[1] }
          if (key == "components") comps = value
        }
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && uri != "" && suite != "") {
          print uri, suite, comps; exit
        }
      }' "$file" | grep . && return 0
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" | awk '$1 == "deb" { $1 = ""; print; exit }' |
      sed 's/^ *//' | grep . && return 0
  done
  return 1
}

fetch_sources() {
  local archive
  archive=$(first_archive) || {
    echo "windows-build.sh: no Debian archive found in /etc/apt/sources.list*" >&2
    exit 1
  }
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  echo "deb-src $archive" >"$apt_dir/sources.list"
  say "reading the source index of $(echo "$archive" | cut -d' ' -f2)"
  apt-get "${apt_options[@]}" update >"$apt_dir/update.log" 2>&1 || {
    cat "$apt_dir/update.log" >&2
    exit 1
  }
}

# Unpacks Debian's source package $1 into $cache/src; prints its folder.
source_of() {
  local package=$1 dir
  dir=$(find "$cache/src/$package" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1)
  if [ -z "$dir" ]; then
    [ -f "$apt_dir/sources.list" ] && [ -d "$apt_dir/lists" ] &&
      ls "$apt_dir/lists/"*Sources* >/dev/null 2>&1 || fetch_sources >&2
    rm -rf "$cache/src/$package"
    mkdir -p "$cache/src/$package"
    (cd "$cache/src/$package" && apt-get "${apt_options[@]}" source "$package" >fetch.log 2>&1) || {
      cat "$cache/src/$package/fetch.log" >&2
      exit 1
    }
    dir=$(find "$cache/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  fi
  echo "$dir"
}

# ---- The Windows libraries --------------------------------------------------------------------
deps=$cache/x64
mkdir -p "$deps"
cmake_cross=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$deps"
  -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_BUILD_TYPE=Release)

# Only zlib's static library: laia-run.exe carries its own, as libpng does.
build_zlib() {
  local src=$1 b=$cache/build/zlib
  rm -rf "$b"
  cmake -S "$src" -B "$b" "${cmake_cross[@]}" &&
    cmake --build "$b" -j"$jobs" --target zlibstatic &&
    mkdir -p "$deps/include" "$deps/lib" &&
    cp "$src/zlib.h" "$b/zconf.h" "$deps/include/" &&
    cp "$b/libzlibstatic.a" "$deps/lib/libz.a"
}

build_libpng() {
  local src=$1 b=$cache/build/libpng
  rm -rf "$b"
  cmake -S "$src" -B "$b" "${cmake_cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DZLIB_ROOT="$deps" &&
    cmake --build "$b" -j"$jobs" &&
    cmake --install "$b"
}

build_sdl2() {
  local src=$1 b=$cache/build/sdl2
  rm -rf "$b"
  cmake -S "$src" -B "$b" "${cmake_cross[@]}" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
    -DSDL2_DISABLE_INSTALL_DOCS=ON &&
    cmake --build "$b" -j"$jobs" &&
    cmake --install "$b"
}

# Each library is built once per source version; its stamp names the version.
for package in zlib libpng1.6 libsdl2; do
  src=$(source_of "$package")
  stamp=$deps/.built-$package
  if [ "$(cat "$stamp" 2>/dev/null)" != "$(basename "$src")" ]; then
    say "building $(basename "$src") for Windows"
    case $package in
      zlib) build_zlib "$src" ;;
      libpng1.6) build_libpng "$src" ;;
      libsdl2) build_sdl2 "$src" ;;
    esac >"$cache/build-$package.log" 2>&1 || {
      tail -n 40 "$cache/build-$package.log" >&2
      exit 1
    }
    basename "$src" >"$stamp"
  fi
done
say "libraries ready in $deps"
