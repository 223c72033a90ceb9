#!/usr/bin/env bash
# Builds the game for 64-bit Windows on Debian and packs laia-windows-x64.zip:
#   tools/windows-build.sh           the zip (build-windows/laia-windows-x64.zip)
#   tools/windows-build.sh --test    the zip, then the Windows programs under Wine, unpacked in
#                                    a folder named outside the code page (日本): the whole
#                                    game byte for byte against the Linux laia-run, and the
#                                    window against laia-run's screens on a private Xvfb
#   -DNAME=VALUE                     passed to both builds (CI adds -DLAIA_WERROR=ON)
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
cmake_extra=()
for arg in "$@"; do
  case $arg in
    --test) run_tests=1 ;;
    -D*) cmake_extra+=("$arg") ;;
    -h | --help)
      sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "windows-build.sh: unknown option '$arg' (--test, -DNAME=VALUE, --help)" >&2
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
packages=(cmake make g++ pkg-config g++-mingw-w64-x86-64 dpkg-dev bzip2 xz-utils zip
  libgif-dev libpng-dev libsdl2-dev)
if [ "$run_tests" = 1 ]; then
  packages+=(wine wine64 xvfb xdotool unzip libx11-dev libgtest-dev)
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

# The first archive of the machine's apt sources as a sources.list line's rest:
# "[signed-by=KEYRING] URI SUITE COMPONENTS...".
first_archive() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = uri = suite = comps = keys = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          split($i, kv, ":[ \t]*")
          key = tolower(kv[1]); value = substr($i, length(kv[1]) + 2); sub(/^[ \t]+/, "", value)
          if (key == "types") types = value
          if (key == "uris") { split(value, u, /[ \t]+/); uri = u[1] }
          if (key == "suites") { split(value, s, /[ \t]+/); suite = s[1] }
          if (key == "components") comps = value
          if (key == "signed-by" && value ~ /^\//) keys = "[signed-by=" value "] "
        }
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && uri != "" && suite != "") {
          print keys uri, suite, comps; exit
        }
      }' "$file" | grep . && return 0
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -e 's/#.*//' "$file" | awk '$1 == "deb" { $1 = ""; print; exit }' |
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
  say "reading the archive's source index"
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
    if ! ls "$apt_dir/lists/"*Sources* >/dev/null 2>&1; then
      fetch_sources >&2
    fi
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

# ---- The pictures (drawn by the native picgen), and the Linux programs the tests compare with
native=$out/native
package=$out/laia-windows-x64
# The folder the test unpacks the zip in, and the names of its files: none fits the code page
# Wine gives the programs (1252), so every name must reach them whole, through the wide calls.
far=日本
tests=OFF
native_targets=(pictures)
if [ "$run_tests" = 1 ]; then
  tests=ON
  native_targets+=(laia-run whole-game-keys desktop_window_tests)
fi
say "native build: ${native_targets[*]}"
native_options=(-DLAIA_BENCH=OFF "-DLAIA_TESTS=$tests")
if [ "$run_tests" = 1 ]; then
  # The window test starts laia.exe from the zip as a player unpacks it.
  native_options+=(-DLAIA_WINDOWS_PACKAGE="$out/test/$far/laia-windows-x64"
    -DLAIA_WINEPREFIX="$out/wine")
fi
cmake -S "$root" -B "$native" "${native_options[@]}" "${cmake_extra[@]}" >/dev/null
cmake --build "$native" -j"$jobs" --target "${native_targets[@]}"

# ---- laia.exe and laia-run.exe ----------------------------------------------------------------
cross=$out/x64
say "Windows build: laia.exe laia-run.exe"
cmake -S "$root" -B "$cross" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_FIND_ROOT_PATH="$deps" -DLAIA_TOOLS=OFF -DLAIA_TESTS=OFF -DLAIA_BENCH=OFF \
  "${cmake_extra[@]}" >/dev/null
cmake --build "$cross" -j"$jobs" --target laia laia-run
# Only Windows' own libraries besides SDL2.dll: no MinGW runtime to carry.
for exe in laia.exe laia-run.exe; do
  extra=$($host-objdump -p "$cross/$exe" | awk '/DLL Name:/ { print $3 }' |
    grep -viE '^(kernel32|msvcrt|user32|gdi32|advapi32|shell32|ole32)\.dll$|^SDL2\.dll$' || true)
  if [ -n "$extra" ]; then
    echo "windows-build.sh: $exe needs libraries the zip does not carry: $extra" >&2
    exit 1
  fi
done

# ---- The zip ------------------------------------------------------------------------------
crlf() { sed 's/$/\r/' "$1" >"$2"; }
rm -rf "$package"
mkdir -p "$package/licences"
cp "$cross/laia.exe" "$cross/laia-run.exe" "$deps/bin/SDL2.dll" "$package/"
$host-strip "$package/laia.exe" "$package/laia-run.exe" "$package/SDL2.dll"
mkdir -p "$package/pictures"
cp "$native"/pictures/*.gif "$package/pictures/"
crlf "$root/tools/windows/how-to-play.txt" "$package/how-to-play.txt"
# The fonts' licence lies with the fonts, wherever the machine's folder is.
crlf "$(find "$root/src" -name LICENSE-OFL.txt -print -quit)" "$package/licences/fonts-OFL.txt"
crlf "$(source_of libsdl2)/LICENSE.txt" "$package/licences/SDL2.txt"
crlf "$(source_of libpng1.6)/LICENSE" "$package/licences/libpng.txt"
crlf "$(source_of zlib)/LICENSE" "$package/licences/zlib.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$package/licences/mingw-w64-runtime.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$package/licences/gcc-runtime.txt"
zip=$out/laia-windows-x64.zip
rm -f "$zip"
(cd "$out" && zip -qrX "$zip" "$(basename "$package")")
say "made $zip ($(du -k "$zip" | cut -f1) KiB)"

[ "$run_tests" = 1 ] || exit 0

# ---- Under Wine -------------------------------------------------------------------------------
wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
cleanup() { "$wineserver" -k 2>/dev/null || true; }
trap cleanup EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix"
  "$wine" wineboot -i >"$out/wineboot.log" 2>&1 || true
  "$wineserver" -w
fi

# The zip as a player unpacks it, in a folder named outside the code page.
played=$out/test
rm -rf "$played"
mkdir -p "$played/$far"
(cd "$played/$far" && unzip -q "$zip")
game=$played/$far/$(basename "$package")
failed=0
for file in laia.exe laia-run.exe SDL2.dll how-to-play.txt licences/fonts-OFL.txt \
  licences/SDL2.txt licences/libpng.txt licences/zlib.txt; do
  [ -s "$game/$file" ] || {
    echo "windows-build.sh: the zip lacks $file" >&2
    failed=1
  }
done
for picture in "$native"/pictures/*.gif; do
  cmp -s "$picture" "$game/pictures/$(basename "$picture")" || {
    echo "windows-build.sh: the zip lacks $(basename "$picture") as picgen drew it" >&2
    failed=1
  }
done

# The whole game, the same keys from a clock where random battles meet the walk, and the
# whole game cut short at stops on the way (the title, the world screen, pictures, battles),
# for their screenshots.
quiet_clock=$("$native/whole-game-keys" quiet "$played/quiet.keys")
battles_clock=$("$native/whole-game-keys" battles "$played/battles.keys")
runs=("quiet $quiet_clock" "battles $battles_clock")
for keys in 4 10 60 120 180 240 262; do
  head -n $keys "$played/quiet.keys" >"$played/quiet-$keys.keys"
  runs+=("quiet-$keys $quiet_clock")
done
# Under Wine every file is named outside the code page, in the folder named so: the keys it
# reads, each output it writes, and the pictures folder. The quiet game also runs without
# --dir, from the folder above, finding the pictures beside laia-run.exe.
for run in "${runs[@]}"; do
  read -r name clock <<<"$run"
  cp "$played/$name.keys" "$played/$far/schlüssel-ñ-$name-日本.keys"
  for side in linux windows; do
    status=0
    if [ $side = linux ]; then
      outputs=(--keys "$name.keys" --clock "$clock" --screenshot "$name-$side.png"
        --text "$name-$side.txt" --state "$name-$side.state" --transcript "$name-$side.transcript")
      (cd "$played" && "$native/laia-run" --dir "$native/pictures" "${outputs[@]}") \
        >"$played/$name-$side.out" || status=$?
    else
      stem=$far/ausgabe-ñ-$name-日本
      outputs=(--keys "$far/schlüssel-ñ-$name-日本.keys" --clock "$clock" --screenshot "$stem.png"
        --text "$stem.txt" --state "$stem.state" --transcript "$stem.transcript")
      dir=(--dir "$far/$(basename "$game")/pictures")
      [ "$name" = quiet ] && dir=()
      for attempt in 1 2; do
        status=0
        (cd "$played" && timeout 300 "$wine" "$game/laia-run.exe" "${dir[@]}" \
          "${outputs[@]}") >"$played/$name-$side.out" || status=$?
        # Now and then Wine starts nothing at all: a failure, no word printed and no file
        # written. That is the emulator, not the game, so such a run is made once more; a run
        # that printed or wrote anything is judged as it is.
        if [ "$status" = 0 ] || [ -s "$played/$name-$side.out" ] || [ -e "$played/$stem.png" ]
        then
          break
        fi
        [ "$attempt" = 1 ] && echo "windows-build.sh: Wine ran nothing of '$name' (status $status); once more" >&2
      done
      for what in png txt state transcript; do
        if [ -f "$played/$stem.$what" ]; then
          mv "$played/$stem.$what" "$played/$name-$side.$what"
        else
          echo "windows-build.sh: laia-run.exe wrote no '$stem.$what'" >&2
        fi
      done
    fi
    echo "$status" >>"$played/$name-$side.out"
  done
  same=1
  # Windows ends the printed word's line with CR LF, as its console does every line.
  tr -d '\r' <"$played/$name-windows.out" >"$played/$name-windows.word"
  mv "$played/$name-windows.word" "$played/$name-windows.out"
  for what in out png txt state transcript; do
    if ! cmp "$played/$name-linux.$what" "$played/$name-windows.$what"; then
      echo "windows-build.sh: the $name game's $what differs under Wine" >&2
      same=0
    fi
  done
  if [ "$name" = quiet ] && { [ "$(head -n 1 "$played/$name-linux.out")" != ended ] ||
    [ "$(tail -n 1 "$played/$name-linux.transcript")" != end ]; }; then
    echo "windows-build.sh: the $name game did not play to its end" >&2
    same=0
  fi
  if [ "$same" = 1 ]; then
    say "'$name' (clock $clock, $(wc -l <"$played/$name.keys") keys, $(head -n 1 \
      "$played/$name-linux.out")): laia-run.exe under Wine, in '$far', wrote what laia-run wrote, byte for byte"
  else
    failed=1
  fi
done

say "laia.exe's window under Wine on a private Xvfb"
# The console runs left Wine's desktop without a display; the window needs a fresh one.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w
filter=WindowTest.TheWindowsGameUnderWineShowsWhatTheHeadlessRunnerShows
if ! timeout 600 "$native/desktop_window_tests" --gtest_filter="$filter" >"$played/window.log" 2>&1 ||
  ! grep -q '^\[  PASSED  \] 1 test' "$played/window.log"; then
  cat "$played/window.log" >&2
  failed=1
else
  grep -E '^\[ +(OK|PASSED) +\]' "$played/window.log"
fi
[ "$failed" = 0 ] || exit 1
say "the Windows build passed under Wine"
