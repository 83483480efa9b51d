#!/usr/bin/env bash
# The window host under Xvfb: time from launch to the first frame (median of
# LAUNCHES starts, 9), the CPU share of one core idle at the title menu (20 s)
# and during 30 s of play at 1x, and peak memory (medians of RUNS runs, 3),
# for each game given. With several, their runs take turns, so a busy
# machine weighs on all alike and the ratios hold (compare a build before
# and after a change this way).
# usage: window_bench.sh GAME [GAME...]
set -euo pipefail
runs=${RUNS:-3}
launches=${LAUNCHES:-9}
exes=()
for g in "$@"; do exes+=("$(realpath "$g")"); done
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
export XDG_STATE_HOME=$work  # the high score goes here, not into anyone's home
export XDG_CONFIG_HOME=$work  # and the settings
# -noreset: a desktop's X server keeps running among its other clients, but
# an Xvfb whose last client leaves starts itself over (keymaps compiled
# again, some 40 ms), and the next game to start would wait for that.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>display 2>/dev/null &
xvfb=$!
for _ in $(seq 1 100); do [ -s display ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 display)"

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# CPU time of every thread of process $1 so far, in ns (schedstat counts
# nanoseconds; the clock ticks of /proc/PID/stat are too coarse for idling).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
# CPU share of one core used by process $1 over the next $2 seconds.
cpu_over() {
  local c0 s0 c1 s1
  c0=$(cpu_ns "$1"); s0=$EPOCHREALTIME
  sleep "$2"
  c1=$(cpu_ns "$1"); s1=$EPOCHREALTIME
  echo "($c1 - $c0) / 1000000000 / ($s1 - $s0) * 100" | bc -l
}

# When the first frame went up, from the launch: the game says when, on the
# wall clock; a game that does not gives the time from its own start, which
# leaves out loading the program.
first_frame() {  # launch time, stats file
  awk -v launch="$1" '/first frame/ {
      if (match($0, /at [0-9.]+ s/)) printf "%.1f\n", (substr($0, RSTART + 3, RLENGTH - 5) - launch) * 1000
      else { print $5; print "" >"/dev/stderr" } }' "$2"
}

for run in $(seq 1 "$launches"); do
  for i in "${!exes[@]}"; do
    launch=$EPOCHREALTIME
    GORIMON_STATS=1 timeout -s INT 1.5 "${exes[$i]}" 2>"start$i" || true
    first_frame "$launch" "start$i" >>"first$i" 2>>"fromstart$i"
  done
done

for run in $(seq 1 "$runs"); do
  for i in "${!exes[@]}"; do
    GORIMON_STATS=1 "${exes[$i]}" 2>"err$i.$run" &
    pid=$!
    timeout 20 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null
    xdotool search --pid "$pid" | head -1 | xargs xdotool windowfocus 2>/dev/null || true
    sleep 7                         # the title and its two banners; the menu waits
    cpu_over "$pid" 20 >>"idle$i"
    xdotool key Return
    sleep 4.2                       # the day intro; play starts
    (for _ in $(seq 1 15); do sleep 2; xdotool key Return; done) &  # Enter starts again after a game over
    keys=$!
    cpu_over "$pid" 30 >>"cpu$i"
    wait "$keys"
    awk '/VmHWM/ {print $2 / 1024}' "/proc/$pid/status" >>"mem$i"
    kill "$pid"
    wait "$pid" || true
  done
done

for i in "${!exes[@]}"; do
  printf '%s (under Xvfb; medians of %d starts, %d runs):\n' "${exes[$i]}" "$launches" "$runs"
  if [ -s "fromstart$i" ]; then from="its start (no wall clock in its stats)"; else from="launch"; fi
  printf '  first frame after %s: %s ms\n' "$from" "$(median <"first$i")"
  printf '  CPU idle at the title menu: %.3f %% of one core\n' "$(median <"idle$i")"
  printf '  CPU during play at 1x:      %.3f %% of one core\n' "$(median <"cpu$i")"
  printf '  peak memory:                %.1f MB\n' "$(median <"mem$i")"
done
