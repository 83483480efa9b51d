#!/usr/bin/env bash
# Several builds measured side by side on one machine, their runs taking
# turns so that a busy machine weighs on all alike and the ratios hold:
#   - bench_game, three rounds (medians of its medians),
#   - replay mode end to end: `gorimon --replay` of 30 virtual minutes of bot
#     play with the trace to /dev/null, start-up included (median of 11),
#     in wall time and in CPU time,
#   - window_bench.sh (first frame, idle and playing CPU, memory).
# usage: side_by_side.sh BUILD...   each BUILD holds gorimon and
#        bench/bench_game; the last one also tests/bot_script (it records
#        the bot's game). WINDOW=0 leaves out the window host.
set -euo pipefail
builds=()
for b in "$@"; do builds+=("$(realpath "$b")"); done
last=${builds[${#builds[@]} - 1]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

echo "bench_game, 3 rounds..."
for round in 1 2 3; do
  for i in "${!builds[@]}"; do
    "${builds[$i]}/bench/bench_game" 2>/dev/null |
      awk '$1 ~ /_median$/ { sub(/\/.*/, "", $1); print $1, $2, $3 }' >>"$work/bench.$i"
  done
done

echo "replay mode end to end, 11 runs each..."
"$last/tests/bot_script" 1800 >"$work/bot.txt"
for run in $(seq 1 11); do
  for i in "${!builds[@]}"; do
    # wall and CPU (user + system, every thread), in ms
    TIMEFORMAT='%R %U %S'
    { time "${builds[$i]}/gorimon" --replay "$work/bot.txt" --trace /dev/null; } 2>"$work/time"
    read -r real user sys <"$work/time"
    echo "$real * 1000" | bc -l >>"$work/replay.$i"
    echo "($user + $sys) * 1000" | bc -l >>"$work/cpu.$i"
  done
done
virtual=$(awk 'END {print $1}' "$work/bot.txt")

for i in "${!builds[@]}"; do
  echo
  echo "${builds[$i]}:"
  for name in $(awk '{print $1}' "$work/bench.$i" | awk '!seen[$0]++'); do
    t=$(awk -v n="$name" '$1 == n {print $2}' "$work/bench.$i" | median)
    unit=$(awk -v n="$name" '$1 == n {print $3; exit}' "$work/bench.$i")
    printf '  %-18s %10.3g %s (median of 3 rounds)\n' "$name" "$t" "$unit"
  done
  ms=$(median <"$work/replay.$i")
  printf '  %-18s %10.1f ms, %.0f x real time (median of 11); CPU %.1f ms\n' "replay end to end" "$ms" \
    "$(echo "$virtual / $ms" | bc -l)" "$(median <"$work/cpu.$i")"
done

if [ "${WINDOW:-1}" != 0 ]; then
  echo
  gorimons=()
  for b in "${builds[@]}"; do gorimons+=("$b/gorimon"); done
  "$(dirname "$0")/window_bench.sh" "${gorimons[@]}"
fi
