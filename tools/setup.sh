#!/usr/bin/env bash
# Installs the Debian packages that building, playing or testing the game needs and that
# the machine lacks, then configures and builds. Used by ./play and ./test.
#   tools/setup.sh play|test [BUILD_DIR] [extra cmake options...]
#   tools/setup.sh checks   (only what the cheap checks need: clang-format; builds nothing)
# play: what the window needs, and only the game is built (the tests and benchmarks are left
#   out when their libraries are missing).
# test: everything, all programs and tests, the web page (BUILD_DIR/web/site, not for a
#   sanitizer build, which cannot reach WebAssembly) and the page test's Node.js modules.
set -euo pipefail
cd "$(dirname "$0")/.."

purpose=${1:-play}
build=${2:-build}
shift $(( $# > 2 ? 2 : $# ))

packages=(cmake g++ make pkg-config libsdl2-dev libgif-dev libpng-dev)
[ "$purpose" = checks ] && packages=(clang-format)
if [ "$purpose" = test ]; then
  # GoogleTest and Google Benchmark; clang for the fuzzer; ImageMagick writes pictures for
  # the decoder's oracle test; a private X server, window manager and xdotool for the window
  # tests; emscripten, Node.js and Chromium for the browser build and its test; dpkg-dev
  # (dpkg-shlibdeps) and file for the Debian package's dependencies, lintian to check it.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
             imagemagick xvfb xdotool x11-apps openbox libx11-dev
             emscripten nodejs chromium dpkg-dev file lintian)
fi

missing=()
# Node.js may come with its own npm (not from Debian); ask Debian for npm only when none is here.
if [ "$purpose" = test ] && ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}" </dev/null
fi

[ "$purpose" = checks ] && exit 0

if [ "$purpose" = play ]; then
  configured=$(cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "$@") || { echo "$configured"; exit 1; }
  grep -F 'left out' <<<"$configured" || true
  # Quiet when the game is up to date; the whole build log only when something fails.
  [ -x "$build/laia" ] || echo "Building the game into $build/ (about a minute the first time)..."
  log=$(cmake --build "$build" -j"$(nproc)" --target laia 2>&1) || { echo "$log"; exit 1; }
  exit 0
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLAIA_TESTS=ON -DLAIA_BENCH=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
sanitize=$(cache_value LAIA_SANITIZE)
if [ "${sanitize^^}" != ON ]; then
  tools/web-build.sh --native "$build" "$build/web" -DLAIA_WERROR="$(cache_value LAIA_WERROR)"
fi

# playwright-core from the committed lock file, for the page test; the browser is the
# system's, never a download. Installed again only when the lock file changes.
lock=tests/web/package-lock.json
stamp=tests/web/node_modules/.laia-installed-from
if ! cmp -s "$lock" "$stamp"; then
  (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
  cp "$lock" "$stamp"
fi
