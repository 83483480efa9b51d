#!/usr/bin/env bash
# The real executable in a real X server (Xvfb): recording a game, watching
# one, and what is kept however the game ends.
#   window_record_test.sh GAME TOOLS record    a game played by typed keys, recorded; its replay gives the live trace
#   window_record_test.sh GAME TOOLS load      the same with two CPU-heavy jobs beside it
#   window_record_test.sh GAME TOOLS kill      SIGKILL mid-play: the recording so far replays to the trace so far
#   window_record_test.sh GAME TOOLS full      a full disk under the recording and the trace: said once each, the game goes on
#   window_record_test.sh GAME TOOLS reader    readers of the recording and of the trace that go away: said once, the game goes on
#   window_record_test.sh GAME TOOLS truncate  the recording and the trace emptied by another program mid-game: no hole of NULs
#   window_record_test.sh GAME TOOLS lost      the X server killed, the client xkill-ed, the connection cut
#   window_record_test.sh GAME TOOLS slowsave  a signal while a slow disk saves the high score
#   window_record_test.sh GAME TOOLS stuck     the X server stopped, then SIGTERM: the game saved as it stood
#   window_record_test.sh GAME TOOLS stall     the trace's reader stopped: the game plays on, and SIGTERM saves
#   window_record_test.sh GAME TOOLS early     quit signals from the first milliseconds on
#   window_record_test.sh GAME TOOLS watch     a recording watched ends on the replay's own picture
# TOOLS is the build folder of the test helpers (signal_at, slow_fsync.so).
# Nothing here waits a fixed time for the game: it waits for what the live
# trace or the screen shows.
set -uo pipefail
set -m  # a background job of a script would start with SIGINT ignored
exe=$1
tools=$2
mode=$3

work=$(mktemp -d)
xvfb=
wm=
game=
hogs=()
proxy=
reader=
cleanup() {
  [ -n "$game" ] && kill -9 "$game" 2>/dev/null
  [ -n "$reader" ] && kill -9 "$reader" 2>/dev/null
  [ -n "$xvfb" ] && kill -CONT "$xvfb" 2>/dev/null
  for h in "${hogs[@]}"; do kill "$h" 2>/dev/null; done
  [ -n "$proxy" ] && kill -- -"$proxy" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
. "$(dirname "$0")/window_lib.sh"
export XDG_STATE_HOME="$work/state"  # never the player's own high score
export XDG_CONFIG_HOME="$work/config"  # nor their settings
export SDL_AUDIODRIVER=dummy         # a sound device that is always there

fail=0
no() {
  echo "FAIL ($mode): $*"
  fail=1
}

start_x 1024x768x24
start_wm  # focus changes need a window manager

# Starts the game with its window up and focused: sets game, wid, x, y.
start() {
  "$exe" "$@" 2>game.err &
  game=$!
  wid=$(window_of "$game")
  [ -n "$wid" ] || { no "no window: $(cat game.err)"; return 1; }
  read -r x y < <(xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
}

# Waits until the live trace (written each second) has a line matching $1.
until_trace() {
  until grep -q "$1" live.jsonl 2>/dev/null; do
    kill -0 "$game" 2>/dev/null || { no "the game ended before the trace showed $1: $(cat game.err)"; return 1; }
    sleep 0.1
  done
}

# Waits for the game to end; sets status.
ends() {
  status=0
  wait "$game" || status=$?
  game=
}

# From the title to 10 points: the menu, Enter, and a walk right onto the
# first order's nearest item (the game always lays day 1 out alike).
to_points() {
  until_trace '"menuKeysOn":1' || return 1
  xdotool key Return
  until_trace '"phase":100' || return 1
  xdotool keydown Right
  until_trace '"moveDX":1' || return 1
  xdotool keyup Right
  until_trace '"score":10'
}

# A whole game: points, a pause, the focus lost and back, arrows held, and
# walking until a cook catches him.
play_a_game() {
  to_points || return 1
  xdotool key Escape
  until_trace '"paused":1' || return 1
  xdotool key Escape
  until_trace '"ev":"Timer1".*"paused":0.*"score":10' || return 1
  xdotool windowminimize --sync "$wid"
  xdotool windowactivate --sync "$wid"
  for key in Down Left Up Right Down Left; do
    grep -q '"phase":500' live.jsonl && break
    xdotool keydown "$key"
    sleep 0.5  # how long a player holds it: any time will do
    xdotool keyup "$key"
  done
  until_trace '"menuKeysOn":1.*"score":0' # the game over menu, the next game ready
}

# Waits for the game to end, for at most $1 seconds (it is killed after):
# sets status, "hung" if it did not end. The bound is far above what ending
# takes, busy machine or not: what it catches is a game that never ends.
ends_within() {
  local i
  for ((i = 0; i < $1 * 10; i++)); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game" 2>/dev/null; then
    kill -9 "$game"
    wait "$game" 2>/dev/null
    status=hung
    game=
  else
    ends
  fi
}

# True when the pipe behind FIFO $1 is full: a writer would have to wait.
# (Opened as one more writer, which writes nothing.)
pipe_full() {
  python3 - "$1" <<'PY'
import os, select, sys
p = select.poll()
p.register(os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK), select.POLLOUT)
sys.exit(1 if p.poll(0) else 0)
PY
}

# The recording replays to the live trace, byte for byte.
same_game() {
  "$exe" --replay rec.txt --trace replay.jsonl 2>replay.err || no "$1: the recording does not replay: $(cat replay.err)"
  cmp -s live.jsonl replay.jsonl || no "$1: the replay's trace differs from the live game's: $(cmp live.jsonl replay.jsonl)"
}

case $mode in
  record | load)
    if [ "$mode" = load ]; then
      for _ in 1 2; do (while :; do :; done) & hogs+=($!); done
    fi
    start --record rec.txt --trace live.jsonl || exit 1
    play_a_game
    "$tools/x11_close" "$wid"
    ends
    [ "$status" = 0 ] || no "exit status $status: $(cat game.err)"
    [ -s game.err ] && no "it said: $(cat game.err)"
    grep -q ' focus off$' rec.txt && grep -q ' focus on$' rec.txt || no "no focus change recorded"
    grep -q ' key Esc$' rec.txt && grep -q ' down Right$' rec.txt || no "the keys are not all recorded"
    tail -1 rec.txt | grep -q ' end$' || no "the recording does not end with 'end': $(tail -1 rec.txt)"
    same_game "$mode"
    # Kept beside the high score: the last game, and the best (it scored).
    cmp -s rec.txt state/gorimon/last-game.txt || no "the kept last game differs from the recording"
    [ -s state/gorimon/best-game.txt ] || no "no best game kept"
    [ "$(cat state/gorimon/high-score)" = 10 ] || no "high score $(cat state/gorimon/high-score 2>&1)"
    ;;
  kill)
    start --record rec.txt --trace live.jsonl || exit 1
    to_points
    xdotool key Escape  # a pause writes the recording out
    until_trace '"paused":1'
    kill -9 "$game"
    ends
    # What was written so far ends where the game was killed.
    last=$(grep -v '^#' rec.txt | tail -1 | awk '{print $1}')
    [ -n "$last" ] || no "nothing recorded"
    echo "$((last + 1)) end" >>rec.txt
    "$exe" --replay rec.txt --trace replay.jsonl 2>replay.err || no "the recording does not replay: $(cat replay.err)"
    n=$(wc -l <replay.jsonl)
    head -n "$n" live.jsonl | cmp -s - replay.jsonl || no "the replay is not the start of the live trace"
    grep -q '"score":10' replay.jsonl || no "the replay misses the points scored"
    ;;
  full)
    # /dev/full takes nothing: each output says so once, and the game plays
    # on to its points and keeps its high score.
    start --record /dev/full --trace /dev/full || exit 1
    # (Bounded, so that a hang says what the game had said so far.)
    for ((i = 0; ; i++)); do
      grep -q "cannot write the trace" game.err && grep -q "cannot write the recording" game.err && break
      kill -0 "$game" 2>/dev/null || { no "the game ended: $(cat game.err)"; break; }
      [ "$i" -lt 1200 ] || { no "after 120 s the game had said only: $(cat game.err)"; break; }
      sleep 0.1
    done
    "$tools/x11_close" "$wid"
    ends
    [ "$status" = 0 ] || no "exit status $status: $(cat game.err)"
    [ "$(grep -c 'cannot write the recording /dev/full: No space left on device' game.err)" = 1 ] &&
      [ "$(grep -c 'cannot write the trace /dev/full: No space left on device' game.err)" = 1 ] &&
      [ "$(wc -l <game.err)" = 2 ] || no "want one line for each output: $(cat game.err)"
    [ -s state/gorimon/last-game.txt ] || no "the last game is not kept"
    ;;
  reader)
    # The recording on standard output, read by a program that takes its
    # first bytes and goes: the next write fails (EPIPE, no longer a deadly
    # SIGPIPE), the game says so once and plays on to its points, and keeps
    # its high score and recordings.
    mkfifo out.fifo
    head -c 20 <out.fifo >/dev/null &
    reader=$!
    start --record - --trace live.jsonl >out.fifo || exit 1
    wait "$reader"  # it had its bytes: the recording is written out each second
    to_points
    xdotool key Escape  # a pause writes the recording out
    until_trace '"paused":1'
    until grep -q "cannot write the recording" game.err; do
      kill -0 "$game" 2>/dev/null || { no "the game ended: $(cat game.err)"; break; }
      sleep 0.1
    done
    "$tools/x11_close" "$wid"
    ends
    [ "$status" = 0 ] || no "recording: exit status $status (141: killed by SIGPIPE): $(cat game.err)"
    [ "$(cat game.err)" = "gorimon: cannot write the recording (standard output): Broken pipe; the game goes on without it" ] ||
      no "recording: it said: $(cat game.err)"
    [ "$(cat state/gorimon/high-score 2>&1)" = 10 ] || no "recording: high score $(cat state/gorimon/high-score 2>&1)"
    grep -q ' key Esc$' state/gorimon/last-game.txt && tail -1 state/gorimon/last-game.txt | grep -q ' end$' ||
      no "recording: the last game is not kept whole"
    # The trace on standard output, its reader gone at once: the game goes
    # on, takes keys, and ends as always.
    rm -rf state out.fifo
    mkfifo out.fifo
    head -c 20 <out.fifo >/dev/null &
    reader=$!
    start --trace - --record rec.txt >out.fifo || exit 1
    wait "$reader"
    until grep -q "cannot write the trace" game.err; do
      kill -0 "$game" 2>/dev/null || { no "the game ended: $(cat game.err)"; break; }
      sleep 0.1
    done
    xdotool key Escape
    "$tools/x11_close" "$wid"
    ends
    [ "$status" = 0 ] || no "trace: exit status $status (141: killed by SIGPIPE): $(cat game.err)"
    [ "$(cat game.err)" = "gorimon: cannot write the trace (standard output): Broken pipe; the game goes on without it" ] ||
      no "trace: it said: $(cat game.err)"
    grep -q ' key Esc$' rec.txt && tail -1 rec.txt | grep -q ' end$' || no "trace: the recording misses what came after"
    cmp -s rec.txt state/gorimon/last-game.txt || no "trace: the last game is not kept"
    ;;
  truncate)
    # Another program empties the recording and the trace mid-game (`: >`,
    # a log rotation's copy and truncate): what the game writes next starts
    # them again, with no hole of NUL bytes where the old text was.
    start --record rec.txt --trace live.jsonl || exit 1
    to_points
    : >rec.txt
    : >live.jsonl
    xdotool key Escape  # a pause writes both out
    until_trace '"paused":1'
    "$tools/x11_close" "$wid"
    ends
    [ "$status" = 0 ] || no "exit status $status: $(cat game.err)"
    for f in rec.txt live.jsonl; do
      [ -s "$f" ] || no "$f: nothing written after it was emptied"
      [ "$(tr -d '\000' <"$f" | wc -c)" = "$(wc -c <"$f")" ] || no "$f holds NUL bytes: $(od -c "$f" | head -3)"
    done
    # What is there is the end of the whole recording, as kept.
    tail -c "$(wc -c <rec.txt)" state/gorimon/last-game.txt | cmp -s - rec.txt ||
      no "the recording after emptying is not the end of the game's recording"
    ;;
  lost)
    # The display gone in three ways, each with points not yet saved.
    for how in server xkill cut; do
      rm -rf state live.jsonl
      if [ "$how" = cut ]; then
        # The game talks to the server through a proxy, then the proxy dies.
        # It listens on a free display's port (6000 + the display), never a
        # fixed one: other tests run beside this one.
        proxy=
        while [ -z "$proxy" ]; do
          n=$((100 + RANDOM % 800))
          socat TCP-LISTEN:$((6000 + n)),bind=127.0.0.1,fork UNIX-CONNECT:/tmp/.X11-unix/X${DISPLAY#:} 2>/dev/null &
          proxy=$!
          until (exec 3<>/dev/tcp/127.0.0.1/$((6000 + n))) 2>/dev/null; do
            kill -0 "$proxy" 2>/dev/null || { proxy=; break; }  # the port was taken: another one
            sleep 0.1
          done
        done
        DISPLAY=127.0.0.1:$n start --trace live.jsonl || exit 1
      else
        start --trace live.jsonl || exit 1
      fi
      to_points
      case $how in
        server) kill -9 "$xvfb" ;;
        xkill) xkill -id "$wid" >/dev/null ;;
        cut) kill -- -"$proxy" ;;  # the proxy and the copy of it serving the game: its process group (set -m)
      esac
      ends
      [ "$status" = 1 ] || no "$how: exit status $status: $(cat game.err)"
      [ "$(cat game.err)" = "gorimon: the connection to the display was lost; the game ends" ] ||
        no "$how: it said: $(cat game.err)"
      [ "$(cat state/gorimon/high-score 2>&1)" = 10 ] || no "$how: high score $(cat state/gorimon/high-score 2>&1)"
      [ -s state/gorimon/last-game.txt ] || no "$how: the last game is not kept"
      if [ "$how" = server ]; then start_x 1024x768x24; fi
      if [ "$how" = cut ]; then proxy=; fi
    done
    ;;
  slowsave)
    # A disk slow to flush, and SIGTERM as the score is saved: the save is
    # let finish (up to five seconds), and the one line says what became of
    # it: stored but perhaps not yet on the disk (its file in place, the
    # folder's flush still going), or not stored at all.
    for ms in 1500 3000 9000; do
      rm -rf state live.jsonl
      # A player's folder as any run after the first leaves it (the first
      # save on a new machine also begins the hall of fame: two flushes more).
      mkdir -p state/gorimon && printf '# gorimon hall of fame, format 1\n' >state/gorimon/hall-of-fame.txt
      SLOW_FSYNC_MS=$ms LD_PRELOAD="$tools/libslow_fsync.so" ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" \
        start --trace live.jsonl || exit 1
      to_points
      kill -TERM "$game"
      ends
      [ "$status" = 0 ] || no "fsync $ms ms: exit status $status: $(cat game.err)"
      case $ms in
        1500)
          [ "$(cat state/gorimon/high-score 2>&1)" = 10 ] || no "fsync $ms ms: high score $(cat state/gorimon/high-score 2>&1)"
          [ -s game.err ] && no "fsync $ms ms: it said: $(cat game.err)"
          ;;
        3000)
          [ "$(cat state/gorimon/high-score 2>&1)" = 10 ] || no "fsync $ms ms: high score $(cat state/gorimon/high-score 2>&1)"
          [ "$(cat game.err)" = "gorimon: the high score was saved, but may not be on the disk yet: the system was still writing it out" ] ||
            no "fsync $ms ms: it said: $(cat game.err)"
          ;;
        9000)
          [ -e state/gorimon/high-score ] && no "fsync $ms ms: high score $(cat state/gorimon/high-score 2>&1)"
          [ "$(cat game.err)" = "gorimon: the high score could not be saved in time; the one saved before is kept" ] ||
            no "fsync $ms ms: it said: $(cat game.err)"
          ;;
      esac
    done
    ;;
  stuck)
    # The X server stopped (a frozen remote display) with points not yet
    # saved: the loop waits on the server and cannot answer SIGTERM, so the
    # signal's watcher saves the game as the loop last left it, says so in
    # one line, and the game ends with status 0.
    start --trace live.jsonl || exit 1
    to_points
    kill -STOP "$xvfb"
    # Stuck: the main thread waits on the server with no time limit (poll()
    # on x86-64, ppoll() on arm64), where the loop's own waits always have one.
    # (Where the system does not let the test see that, as under a strict
    # ptrace scope, it goes on without waiting.)
    seen=yes
    until grep -Eq '^(7 0x[0-9a-f]+ 0x1 0xffffffff|73 0x[0-9a-f]+ 0x1 0x0) ' /proc/"$game"/syscall 2>/dev/null; do
      kill -0 "$game" 2>/dev/null || { no "the game ended: $(cat game.err)"; break; }
      [ -r /proc/"$game"/syscall ] && cat /proc/"$game"/syscall >/dev/null 2>&1 || { seen=; break; }
      sleep 0.1
    done
    kill -TERM "$game"
    ends_within 60
    kill -CONT "$xvfb"
    [ "$status" = 0 ] || no "exit status $status: $(cat game.err)"
    # Unless the game's loop got the signal before it was stuck (unseen):
    # then it saved itself, with nothing to say.
    [ "$(cat game.err)" = "gorimon: the game did not answer in time; its high score and recordings were saved as they stood" ] ||
      { [ -z "$seen" ] && [ ! -s game.err ]; } || no "it said: $(cat game.err)"
    [ "$(cat state/gorimon/high-score 2>&1)" = 10 ] || no "high score $(cat state/gorimon/high-score 2>&1)"
    for f in best-game last-game; do
      grep -q ' down Right$' state/gorimon/$f.txt 2>/dev/null && tail -1 state/gorimon/$f.txt | grep -q ' end$' ||
        no "the $f is not kept whole: $(tail -2 state/gorimon/$f.txt 2>&1)"
    done
    # As it stood: the kept game replays to the points it scored.
    "$exe" --replay state/gorimon/last-game.txt --trace replay.jsonl 2>replay.err || no "the kept game does not replay: $(cat replay.err)"
    grep -q '"score":10' replay.jsonl || no "the kept game misses the points scored"
    ;;
  stall)
    # The trace on standard output, read by a program that stops (SIGSTOP)
    # until the pipe is full: the game neither waits for it nor stops
    # drawing. It takes keys (a pause writes the recording out), and SIGTERM
    # ends it in order, its score saved; the trace left in the reader's way
    # is given up with one line.
    mkfifo trace.fifo
    cat <trace.fifo >live.jsonl &
    reader=$!
    start --trace - --record rec.txt >trace.fifo || exit 1
    to_points
    kill -STOP "$reader"
    until pipe_full trace.fifo; do
      kill -0 "$game" 2>/dev/null || { no "the game ended: $(cat game.err)"; break; }
      sleep 0.1
    done
    xdotool key Escape
    for ((i = 0; ; i++)); do
      grep -q ' key Esc$' rec.txt && break
      kill -0 "$game" 2>/dev/null || { no "the game ended: $(cat game.err)"; break; }
      [ "$i" -lt 600 ] || { no "after 60 s the game had not taken Esc: it waits for the trace's reader"; break; }
      sleep 0.1
    done
    kill -TERM "$game"
    ends_within 60
    [ "$status" = 0 ] || no "exit status $status: $(cat game.err)"
    [ "$(cat game.err)" = "gorimon: the reader of the trace (standard output) is not keeping up; the game goes on without it" ] ||
      no "it said: $(cat game.err)"
    [ "$(cat state/gorimon/high-score 2>&1)" = 10 ] || no "high score $(cat state/gorimon/high-score 2>&1)"
    grep -q ' key Esc$' state/gorimon/last-game.txt && tail -1 state/gorimon/last-game.txt | grep -q ' end$' ||
      no "the last game is not kept whole: $(tail -2 state/gorimon/last-game.txt 2>&1)"
    kill -9 "$reader"
    reader=
    ;;
  early)
    # Each signal at moments from the start of the game's own code (before
    # it, the system is still loading the libraries): always status 0.
    for us in +0 +1000 +5000 +20000 +50000 +200000; do
      for sig in 15 2 1; do
        got=$("$tools/signal_at" "$us" "$sig" "$exe" 2>game.err)
        [ "$got" = "exit 0" ] || no "signal $sig after $us us: $got $(cat game.err)"
      done
    done
    ;;
  watch)
    # A recording of a day's start, its last picture shot by replay mode; in
    # English, whose "Order up!" label, up at the end, is in the Latin face.
    awk '$1 < 15000 && $2 != "end"' "$(dirname "$0")/golden/bot-day7.txt" >rec.txt
    printf '15000 end\n' >>rec.txt
    { grep -v ' end$' rec.txt; printf '15000 shot want.png\n15000 end\n'; } >shot.txt
    "$exe" --lang en --replay shot.txt || no "replay mode: status $?"
    start --lang en --watch rec.txt || exit 1
    # The player's keys do not reach the game; Esc pauses the watching.
    xdotool key Return Right Down
    xdotool key Escape
    until xdotool getwindowname "$wid" | grep -q 'paused'; do
      kill -0 "$game" 2>/dev/null || { no "the game ended while watching: $(cat game.err)"; break; }
      sleep 0.1
    done
    xdotool key Escape
    until xdotool getwindowname "$wid" | grep -q 'has ended'; do
      kill -0 "$game" 2>/dev/null || { no "the game ended while watching: $(cat game.err)"; break; }
      sleep 0.2
    done
    /usr/bin/import -window "$wid" got.png  # the window's own picture, frame or not
    # But for the corner where the window says it is watching.
    for f in got want; do /usr/bin/convert $f.png -fill black -draw 'rectangle 0,0 319,55' $f-masked.png; done
    diff=$(/usr/bin/compare -metric AE got-masked.png want-masked.png null: 2>&1 || true)
    [ "$diff" = 0 ] || no "the watched game ends on another picture ($diff pixels differ)"
    "$tools/x11_close" "$wid"
    ends
    [ "$status" = 0 ] || no "exit status $status after watching: $(cat game.err)"
    [ -e state/gorimon/high-score ] && no "watching saved a high score"
    # A bad recording: the replay's message and status, before any window.
    printf '10 key Enter\n' >bad.txt
    said=$(env -u DISPLAY "$exe" --watch bad.txt 2>&1)
    [ $? = 2 ] && [[ "$said" == *"bad.txt:2: the script has no 'end' line"* ]] || no "a bad recording: $said"
    said=$(env -u DISPLAY "$exe" --watch-best 2>&1)
    [ $? = 1 ] && [[ "$said" == *"no best game"* ]] || no "--watch-best with none kept: $said"
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
if grep -qs Sanitizer game.err; then no "sanitizer report:"; cat game.err; fi
[ $fail = 0 ] && echo "window record test ($mode) passed"
exit $fail
