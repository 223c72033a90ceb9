#!/usr/bin/env bash
# Measures the CPU time the game in its window takes while it waits: in a pause (the title
# picture, which waits for a key) and on the idle world screen (the map redrawn and the
# keyboard polled on every pass). Runs build/laia on a private Xvfb with SDL's software
# renderer, drives it with xdotool, checks with a screenshot that it is where it should be
# (against laia-run's screenshot for the same keys), and reads the process's CPU time over
# 10 seconds from /proc.
#   bench/desktop/measure_cpu.sh [BUILD_DIR]     (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=10
for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
[ -x "$build/laia" ] && [ -x "$build/laia-run" ] && [ -d "$build/pictures" ] ||
  { echo "build laia, laia-run and pictures in $build first" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid='' game_pid=''
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; wait "$game_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 15 number <&3 || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number SDL_RENDER_DRIVER=software

(cd "$build/pictures" && exec "$build/laia") &
game_pid=$!
window=''
for _ in $(seq 100); do
  window=$(xdotool search --pid "$game_pid" --name "Laia and Tanky" 2>/dev/null | head -1) || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; exit 1; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
measure() {  # prints the CPU share of one core over $seconds, in per cent
  local before after hz
  hz=$(getconf CLK_TCK)
  before=$(cpu_ticks)
  sleep "$seconds"
  after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}
# Root-mean-square difference (0..1) between the window and laia-run's screen for `keys`,
# blown up to the window's 640x480.
difference() {
  local keys=$1
  printf '%s\n' "$keys" >"$work/keys.txt"
  "$build/laia-run" --dir "$build/pictures" --keys "$work/keys.txt" --screenshot "$work/expected.png" >/dev/null
  convert "$work/expected.png" -filter point -resize '640x480!' "$work/expected640.png"
  import -window "$window" "$work/window.png"
  compare -metric RMSE "$work/window.png" "$work/expected640.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}
# The smooth step of the picture screen leaves a small difference; another screen gives a
# large one.
wait_for() {  # waits up to 90 s for the window to show laia-run's screen for `keys`
  local keys=$1 d
  for _ in $(seq 90); do
    d=$(difference "$keys")
    awk -v d="$d" 'BEGIN { exit !(d < 0.05) }' && { echo "$d"; return 0; }
    sleep 1
  done
  echo "the window never showed the expected screen (difference $d)" >&2
  exit 1
}

d=$(wait_for '')
sleep 1
pause=$(measure)
echo "pause (title picture waiting for a key): ${pause} % of one core over ${seconds} s (screen difference $d)"

for _ in 1 2 3 4 5 6; do
  xdotool windowfocus "$window" key space
  sleep 1
done
d=$(wait_for 'Space Space Space Space Space Space Space Space Space Space')
sleep 1
world=$(measure)
echo "idle world screen: ${world} % of one core over ${seconds} s (screen difference $d)"
