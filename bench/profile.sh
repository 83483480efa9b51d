#!/usr/bin/env bash
# Where the time goes, in instructions counted by callgrind: the same figures
# on every run and on a busy machine, unlike timings. Profiles the play-tick
# benchmark (only what runs inside Timer1Timer is counted) and a replay of 30
# virtual minutes of bot play with its trace written to /dev/null (the whole
# process, start-up included),
# and prints the functions that cost the most.
# usage: profile.sh BUILD [TOP]   BUILD: a Release build with -g and
#        GORIMON_BENCH=ON (make profile makes one); TOP: lines a list (15)
# The callgrind files stay in BUILD/profile for kcachegrind or
# callgrind_annotate --auto=yes (costs by source line).
set -euo pipefail
build=$(realpath "$1")
top=${2:-15}
out=$build/profile
mkdir -p "$out"

# Self cost by function, with the pieces inlined from other files (headers)
# added in, and its share of the total; names without their arguments.
functions() {
  callgrind_annotate --auto=no --threshold=100 "$1" 2>/dev/null |
    awk -v top="$top" -v total="$(total "$1")" '
      /^-+$/ { rule++; next }
      rule >= 4 && /^ *[0-9,]+ / {
        n = $1; gsub(",", "", n)
        name = $0; sub(/^ *[0-9,]+ +(\([ 0-9.]+%\) +)?/, "", name)
        if (name ~ /PROGRAM TOTALS|events annotated/) next
        sub(/^[^:]*:/, "", name)                # the file the code came from
        object = ""                             # a library, by its file name
        if (match(name, / \[\/[^]]*\]$/)) {
          object = substr(name, RSTART + 2, RLENGTH - 3)
          name = substr(name, 1, RSTART - 1)
          sub(/.*\//, "", object)
          object = object ~ /^(gorimon|bench_game)$/ ? "" : "  (" object ")"
        }
        clone = ""
        if (match(name, / \[clone [^]]*\]$/)) clone = substr(name, RSTART)
        gsub(/\(anonymous namespace\)::/, "", name)
        sub(/\(.*/, "", name)
        cost[name clone object] += n
      }
      END { for (f in cost) printf "  %6.2f %%  %s\n", 100 * cost[f] / total, f }' |
    sort -rn | awk -v top="$top" 'NR <= top'
}
# (The awk scripts read to the end: an early exit would break the pipe.)
total() { callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ && !n { n = $1; gsub(",", "", n) } END { print n }'; }
calls() {  # how often $2 was called in profile $1
  callgrind_annotate --tree=caller --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v f="$2" 'index($0, "< ") && index($0, f) { if (match($0, /\(([0-9,]+)x\)/)) { n = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", n); s += n } } END { print s + 0 }'
}

echo "profiling the play tick (bench_game PlayTick under callgrind)..."
valgrind --tool=callgrind --callgrind-out-file="$out/tick.callgrind" \
  --toggle-collect='gorimon::TForm1::Timer1Timer()' \
  "$build/bench/bench_game" --benchmark_filter='^PlayTick' --benchmark_min_time=0.05 >"$out/tick.log" 2>&1
ticks=$(calls "$out/tick.callgrind" 'PlayTick(benchmark::State&)')
tick_total=$(total "$out/tick.callgrind")

echo "profiling a replay of 30 virtual minutes of bot play (gorimon --replay under callgrind)..."
"$build/tests/bot_script" 1800 >"$out/bot.txt"
valgrind --tool=callgrind --callgrind-out-file="$out/replay.callgrind" \
  "$build/gorimon" --replay "$out/bot.txt" --trace /dev/null >"$out/replay.log" 2>&1
replay_total=$(total "$out/replay.callgrind")
replay_ticks=$("$build/gorimon" --replay "$out/bot.txt" --trace - | grep -c '"ev":"Timer1"')
# Inclusive cost of one function of the replay, by a piece of its name.
inclusive() {
  callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$out/replay.callgrind" 2>/dev/null |
    awk -v f="$1" 'index($0, f) && !n { n = $1; gsub(",", "", n) } END { print n + 0 }'
}
share() { echo "$(($(inclusive "$1") * 1000 / replay_total))" | sed 's/\(.\)$/.\1/; s/^\./0./'; }
tick_in_replay=$(inclusive 'TForm1::Timer1Timer() [')

echo
printf 'play tick: %d instructions a tick (%d ticks of day 4, three cooks)\n' $((tick_total / ticks)) "$ticks"
functions "$out/tick.callgrind"
echo
printf 'replay: %d instructions in all, %d a play tick (%d ticks); the whole process\n' \
  "$replay_total" $((tick_in_replay / replay_ticks)) "$replay_ticks"
printf '  play ticks %s %%, zoom banners %s %%, trace lines %s %%, finding the font %s %%\n' \
  "$(share 'TForm1::Timer1Timer() [')" "$(share 'TForm1::Timer3Timer() [')" \
  "$(share 'GameSession::writeTrace(char const*) [')" "$(share 'OpenFreeTypeFace(')"
functions "$out/replay.callgrind"
echo
echo "callgrind files: $out/tick.callgrind, $out/replay.callgrind"
