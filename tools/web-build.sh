#!/usr/bin/env bash
# Builds the game as a web page: the pictures natively (picgen), then the program with
# emscripten, into BUILD_DIR/site (index.html, page.css, page.js, keyboard.js,
# laia.js, laia.wasm, laia.data).
#   tools/web-build.sh [--native NATIVE_BUILD_DIR] [BUILD_DIR [cmake options...]]
# NATIVE_BUILD_DIR (default build) is configured if needed and only its 'pictures' target
# is built; BUILD_DIR defaults to build-web.
set -euo pipefail
cd "$(dirname "$0")/.."

native=build
while [ $# -gt 0 ]; do
  case "$1" in
    --native) native=$2; shift 2 ;;
    -h|--help) sed -n 2,7p "$0"; exit 0 ;;
    -*) echo "web-build.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
build=${1:-build-web}
shift $(( $# > 0 ? 1 : 0 ))
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

if ! command -v emcc >/dev/null || ! command -v emcmake >/dev/null; then
  echo "Installing: emscripten"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends emscripten </dev/null
fi
# Debian's emscripten looks for its JavaScript modules (acorn) where Debian puts them.
if [ -d /usr/share/nodejs ]; then
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
fi

if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$native" -j"$jobs" --target pictures
pictures=$(cd "$native/pictures" && pwd)

emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLAIA_PICTURE_DIR="$pictures" \
  -DLAIA_TESTS=OFF -DLAIA_BENCH=OFF "$@" >/dev/null
cmake --build "$build" -j"$jobs"
echo "The page is in $build/site"
