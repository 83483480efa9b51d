#!/usr/bin/env bash
# The window host under Xvfb: time to the first frame, peak memory, and the
# CPU share of one core during 30 s of play at 1x. Prints medians of 3 runs.
# usage: window_bench.sh GAME
set -euo pipefail
exe=$(realpath "$1")
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display 2>/dev/null &
xvfb=$!
for _ in $(seq 1 100); do [ -s display ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 display)"

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

for run in 1 2 3; do
  GORIMON_STATS=1 "$exe" 2>"err$run" &
  pid=$!
  timeout 20 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null
  xdotool search --pid "$pid" | head -1 | xargs xdotool windowfocus 2>/dev/null || true
  sleep 6.5                     # the title and its banners
  xdotool key Return
  sleep 4.2                     # the day intro; play starts
  t0=$(ticks "$pid"); s0=$(date +%s.%N)
  for _ in $(seq 1 15); do      # 30 s of play; Enter starts again after a game over
    sleep 2
    xdotool key Return
  done
  t1=$(ticks "$pid"); s1=$(date +%s.%N)
  awk '/VmHWM/ {print $2 / 1024}' "/proc/$pid/status" >>"mem"
  echo "($t1 - $t0) / $(getconf CLK_TCK) / ($s1 - $s0) * 100" | bc -l >>"cpu"
  kill "$pid"
  wait "$pid" || true
  awk '/first frame/ {print $5}' "err$run" >>"first"
done
printf 'window host (median of 3 runs under Xvfb):\n'
printf '  first frame after start: %s ms\n' "$(median <first)"
printf '  peak memory:             %.1f MB\n' "$(median <mem)"
printf '  CPU during play at 1x:   %.2f %% of one core\n' "$(median <cpu)"
