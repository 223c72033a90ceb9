#!/usr/bin/env bash
# Fuzzes the picture routine: builds the libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, then runs it for SECONDS (default 60) from the
# seed corpus and the kept regression inputs. Exits non-zero on a crash; the failing input is
# left in build-fuzz/crashes/ (keep it in tests/picture/fuzz/regressions/ once fixed).
#   tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

CC=clang CXX=clang++ cmake -S tests/picture/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >/dev/null
cmake --build "$build" -j4 --target show_gif_fuzz >/dev/null

# New inputs go to a working corpus in the build folder, never into the repository.
mkdir -p "$build/corpus" "$build/crashes"
cp tests/picture/fuzz/corpus/* "$build/corpus/"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/show_gif_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
  -dict=tests/picture/fuzz/picture.dict \
  -artifact_prefix="$build/crashes/" -print_final_stats=1 \
  "$build/corpus" tests/picture/fuzz/regressions
