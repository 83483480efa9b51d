#!/usr/bin/env bash
# The real executable's files and pipes, with no window (nothing here needs
# a display: each case ends before one would open).
#   streams_test.sh GAME reader  a reader of the trace that goes away: status 1 and the reason, never SIGPIPE
#   streams_test.sh GAME memory  endless and long scripts, from a pipe and a file, under a memory ceiling
#   streams_test.sh GAME kept    outputs naming the files the game keeps: refused, the files untouched
#   streams_test.sh GAME fifo    a pipe where a kept recording belongs; pipes the user names
# Bounds (timeout) only catch a hang; nothing waits a fixed time.
set -uo pipefail
exe=$(realpath "$1")
mode=$2
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export XDG_STATE_HOME="$work/state"  # never the player's own files
kept=$XDG_STATE_HOME/gorimon

fail=0
no() {
  echo "FAIL ($mode): $*"
  fail=1
}

# Runs the game, standard error into err; sets status. Never a window.
run() {
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$exe" "$@" 2>err || status=$?
}

case $mode in
  reader)
    # The reader takes one line and goes: the next write fails with EPIPE.
    "$exe" --replay "$here/golden/bot-day7.txt" --trace - 2>err | head -1 >/dev/null
    status=${PIPESTATUS[0]}
    [ "$status" = 1 ] || no "--trace - into head: status $status (141 is death by SIGPIPE): $(cat err)"
    [ "$(cat err)" = "gorimon: cannot write the trace (standard output): Broken pipe" ] || no "it said: $(cat err)"
    # A script piped in whose writer goes away reads as its end.
    { printf '0 key Enter\n'; } | "$exe" --replay - 2>err
    status=$?
    [ "$status" = 2 ] && grep -q "<stdin>:2: the script has no 'end' line" err || no "a script cut short: $status $(cat err)"
    ;;
  memory)
    # The address space the game may use: far more than a replay needs (it
    # starts in some 40 MB), far less than a script held in memory (some
    # 100 bytes a line). A sanitizer's shadow memory cannot live under a
    # ceiling: there the cases run without one, and the long scripts are a
    # tenth as long (what it checks there is the code, not the memory).
    ceiling=(prlimit --as=$((256 << 20)))
    pairs=2000000
    if ldd "$exe" | grep libasan >/dev/null; then  # grep -q would leave ldd a broken pipe
      ceiling=()
      pairs=200000
    fi
    # Endless: it stops at the limit with its message, status 2.
    yes '0 key 0' | "${ceiling[@]}" "$exe" --replay - 2>err
    status=${PIPESTATUS[1]}
    [ "$status" = 2 ] || no "an endless script: status $status: $(cat err)"
    [ "$(cat err)" = "gorimon: <stdin>:10000001: the script has more than 10000000 lines (blanks and comments not counted), more than gorimon reads" ] ||
      no "an endless script: it said: $(cat err)"
    # Long and good, under the same ceiling: four million lines (about 45 MB,
    # some 400 MB in memory were it held whole), keys held and let go at
    # time 0 then one typed; from a file, and through a pipe (kept on disk).
    awk -v n="$pairs" 'BEGIN { for (i = 0; i < n; i++) print "0 down Left\n0 up Left"; print "7000 key Enter"; print "9000 end" }' >long.txt
    # Held keys let go at once change nothing: the trace is that of the
    # two lines at the end alone.
    printf '7000 key Enter\n9000 end\n' >short.txt
    "$exe" --replay short.txt --trace short.jsonl 2>err || no "a short replay: $(cat err)"
    "${ceiling[@]}" "$exe" --replay long.txt --trace long-file.jsonl 2>err
    status=$?
    [ "$status" = 0 ] || no "a long script from a file: status $status: $(cat err)"
    "${ceiling[@]}" "$exe" --replay - --trace long-pipe.jsonl <long.txt 2>err  # a regular file as standard input
    status=$?
    [ "$status" = 0 ] || no "a long script as standard input: status $status: $(cat err)"
    cat long.txt | "${ceiling[@]}" "$exe" --replay - --trace long-spooled.jsonl 2>err
    status=${PIPESTATUS[1]}
    [ "$status" = 0 ] || no "a long script through a pipe: status $status: $(cat err)"
    for t in long-file long-pipe long-spooled; do
      cmp -s short.jsonl $t.jsonl || no "$t: the long script's trace is not the two lines' trace"
    done
    # A bad line near the end: nothing runs, the line is named.
    bad=$((pairs * 7 / 4))
    { head -n "$bad" long.txt; echo '7000 key Enter'; echo '5 key Enter'; echo '9000 end'; } |
      "${ceiling[@]}" "$exe" --replay - --trace bad.jsonl 2>err
    status=${PIPESTATUS[1]}
    [ "$status" = 2 ] && grep -q "<stdin>:$((bad + 2)): the time 5 is earlier than the line before (7000)" err ||
      no "a bad line at the end of a long script: status $status: $(cat err)"
    [ -s bad.jsonl ] && no "a bad script wrote a trace"
    ;;
  kept)
    # The files the game keeps, each named by an output in several ways: as
    # itself, through a symbolic link, through a hard link. Each run is
    # refused with status 2 and one line, and the file keeps its bytes.
    mkdir -p "$kept"
    printf '500\n' >"$kept/high-score"
    printf '# the best\n100 end\n' >"$kept/best-game.txt"
    printf '# the last\n200 end\n' >"$kept/last-game.txt"
    ln -s "$kept/high-score" link-to-score
    ln "$kept/best-game.txt" best.png  # a hard link, named as a shot could be
    ln -s "$kept/last-game.txt" last-link.png
    printf '100 key Enter\n5000 end\n' >ok.txt
    printf '100 shot best.png\n200 end\n' >shot-best.txt
    printf '100 shot last-link.png\n200 end\n' >shot-last.txt
    before=$(cat "$kept"/*)
    while IFS='|' read -r args want; do
      # shellcheck disable=SC2086
      run $args
      [ "$status" = 2 ] || no "$args: status $status: $(cat err)"
      [ "$(wc -l <err)" = 1 ] && grep -q "$want" err || no "$args: it said: $(cat err)"
      [ "$(cat "$kept"/*)" = "$before" ] || no "$args: a kept file changed"
    done <<CASES
--record $kept/high-score|the recording $kept/high-score is the high score the game keeps ($kept/high-score): it would be overwritten
--record link-to-score|the recording link-to-score is the high score the game keeps
--trace $kept/best-game.txt|the trace $kept/best-game.txt is the recording of the best game, which the game keeps
--record new.txt --trace $kept/last-game.txt|the trace $kept/last-game.txt is the recording of the last game
--no-save --trace link-to-score|is the high score the game keeps
--replay ok.txt --trace link-to-score|the trace link-to-score is the high score the game keeps ($kept/high-score): it would be overwritten
--replay shot-best.txt|line 1: the shot best.png is the recording of the best game, which the game keeps: it would be overwritten
--replay shot-last.txt --trace t.jsonl|line 1: the shot last-link.png is the recording of the last game
CASES
    [ -e new.txt ] && no "a refused run left the recording it made"
    [ -e t.jsonl ] && no "a refused replay left the trace it made"
    # Standard output sent there (the shell has emptied it already): the
    # game writes nothing more into it.
    printf '500\n' >"$kept/high-score"
    run --record - >>"$kept/high-score"
    [ "$status" = 2 ] && [ "$(cat "$kept/high-score")" = 500 ] || no "--record - into the high score: $status $(cat err)"
    ;;
  fifo)
    mkdir -p "$kept"
    # A pipe where the best game is kept: refused at once with one line,
    # never a wait for a writer that never comes.
    mkfifo "$kept/best-game.txt"
    run --watch-best
    [ "$status" = 1 ] || no "--watch-best on a pipe: status $status (124: it hung): $(cat err)"
    [ "$(cat err)" = "gorimon: $kept/best-game.txt is not a regular file, as a kept recording always is; it is left alone" ] ||
      no "--watch-best on a pipe: it said: $(cat err)"
    # Pipes the user names are read as before: a named pipe, standard
    # input. Bad scripts, so each run ends with the line named before a
    # window would open.
    mkfifo user.fifo
    printf '10 key Enter\n5 end\n' >user.fifo &
    writer=$!
    run --watch user.fifo
    wait "$writer"
    [ "$status" = 2 ] && [ "$(cat err)" = "gorimon: user.fifo:2: the time 5 is earlier than the line before (10)" ] ||
      no "--watch on a named pipe: status $status: $(cat err)"
    status=0
    printf '10 key Enter\n' | env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$exe" --watch - 2>err || status=$?
    [ "$status" = 2 ] && [ "$(cat err)" = "gorimon: <stdin>:2: the script has no 'end' line" ] ||
      no "--watch - through a pipe: status $status: $(cat err)"
    # A good one through a pipe gets as far as the window.
    status=0
    printf '10 key Enter\n20 end\n' | env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$exe" --watch - 2>err || status=$?
    [ "$status" = 1 ] && grep -q "no display" err || no "a good script through a pipe: status $status: $(cat err)"
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
if grep -qs Sanitizer err; then no "sanitizer report:"; cat err; fi
[ $fail = 0 ] && echo "streams test ($mode) passed"
exit $fail
