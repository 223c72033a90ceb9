#!/usr/bin/env bash
# Installs the Debian packages that building, playing or testing the game needs and that
# the machine lacks, then configures and builds the game. Used by ./play and ./test.
#   tools/setup.sh play|test [BUILD_DIR] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

purpose=${1:-play}
build=${2:-build}
shift $(( $# > 2 ? 2 : $# ))

packages=(cmake g++ make pkg-config libsdl2-dev libgif-dev libpng-dev)
if [ "$purpose" = test ]; then
  # GoogleTest and Google Benchmark; clang for the fuzzer; ImageMagick writes pictures for
  # the decoder's oracle test; a private X server, window manager and xdotool for the window
  # tests; emscripten, Node.js and Chromium for the browser build and its test.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
             imagemagick xvfb xdotool x11-apps openbox libx11-dev
             emscripten nodejs chromium)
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

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
