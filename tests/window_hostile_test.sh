#!/usr/bin/env bash
# The real executable in a real X server (Xvfb) against hostile surroundings.
#   window_hostile_test.sh GAME lost      another client destroys the window (under a window manager)
#   window_hostile_test.sh GAME signals   SIGTERM, SIGINT, SIGHUP in several window states, a lost one too
#   window_hostile_test.sh GAME nosound   no sound card: one line says the game runs silent
#   window_hostile_test.sh GAME cues      FIFOs and a huge WAV as sound cues
#   window_hostile_test.sh GAME bigscale  --scale 8 on a small screen
# Timing-dependent faults, so each case runs a few times.
set -uo pipefail
# Job control on: a background job of a script starts with SIGINT ignored.
set -m
exe=$1
mode=$2

work=$(mktemp -d)
xvfb=
wm=
game=
trap '[ -n "$game" ] && kill -9 "$game" 2>/dev/null; [ -n "$wm" ] && kill "$wm" 2>/dev/null;
      [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
screen=1024x768x24
[ "$mode" = bigscale ] && screen=1280x1024x24
. "$(dirname "$0")/window_lib.sh"
start_x "$screen"
# The hang on a lost window shows under a reparenting window manager.
if [ "$mode" = lost ] || [ "$mode" = signals ]; then
  start_wm
fi

# A sound device that is always there, so that standard error holds only
# what a case is about.
export SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME="$work/config"  # no player's settings

fail=0
no() {
  echo "FAIL ($mode): $*"
  fail=1
}

# Starts the game in the background with its window up: sets game, wid.
start() {
  "$exe" "$@" 2>game.err &
  game=$!
  wid=$(window_of "$game")
  [ -n "$wid" ] || no "no window: $(cat game.err)"
}

# Waits up to SECONDS for the game to end; sets status (or "hung"). The
# bounds are far above what any of these takes, busy machine or not: what
# they catch is a game that never ends.
ends_within() {
  local steps
  steps=$(echo "$1 * 20 / 1" | bc)
  for _ in $(seq 1 "$steps"); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$game" 2>/dev/null; then
    status=hung
    kill -9 "$game"
    wait "$game" 2>/dev/null
  else
    status=0
    wait "$game" || status=$?
  fi
  game=
}

sanitizer_clean() { if grep -q Sanitizer game.err; then no "$1: sanitizer report:"; cat game.err; fi; }

case $mode in
  lost)
    # The window destroyed from outside, at several moments: one message, exit 1.
    for delay in 0.3 1 2; do
      start
      sleep "$delay"
      xdotool windowclose "$wid"
      ends_within 20
      [ "$status" = 1 ] || no "after ${delay}s: exit status $status once the window was destroyed: $(cat game.err)"
      lines=$(wc -l <game.err)
      [ "$lines" = 1 ] || no "after ${delay}s: $lines lines on stderr, want one: $(head -5 game.err)"
      grep -q "window" game.err || no "after ${delay}s: the message does not speak of the window: $(cat game.err)"
      sanitizer_clean "after ${delay}s"
    done
    ;;
  signals)
    # Each signal in two of the window's states, each state twice: exit 0.
    for run in TERM:shown INT:minimised HUP:fullscreen TERM:fullscreen INT:shown HUP:minimised; do
      sig=${run%:*} state=${run#*:}
      start
      sleep 0.3
      case $state in
        minimised) xdotool windowminimize --sync "$wid" ;;
        fullscreen) xdotool windowfocus --sync "$wid" key F11 ;;
      esac
      sleep 0.3
      kill -"$sig" "$game"
      ends_within 10
      [ "$status" = 0 ] || no "SIG$sig $state: exit status $status: $(head -3 game.err)"
      sanitizer_clean "SIG$sig $state"
    done
    # The window destroyed, then a signal right after: still no hang.
    for gap in 0 0.2 1; do
      start
      sleep 1
      xdotool windowclose "$wid"
      sleep "$gap"
      kill -TERM "$game" 2>/dev/null
      ends_within 10
      case $status in 0 | 1) ;; *) no "SIGTERM ${gap}s after the window was destroyed: exit status $status" ;; esac
      sanitizer_clean "SIGTERM ${gap}s after the window was destroyed"
    done
    ;;
  nosound)
    # ALSA with a card that does not exist: its wall of errors stays hidden.
    export SDL_AUDIODRIVER=alsa ALSA_CARD=99
    start
    # The sound device is looked for after the first picture: its word first.
    until grep -q "runs silent" game.err; do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    kill -TERM "$game"
    ends_within 10
    [ "$status" = 0 ] || no "exit status $status: $(head -3 game.err)"
    lines=$(wc -l <game.err)
    [ "$lines" = 1 ] && grep -q "runs silent" game.err || no "want one line saying it runs silent: $(head -5 game.err)"
    sanitizer_clean "no sound card"
    ;;
  cues)
    # Cues are looked up in the working folder first. A FIFO there blocked
    # the game in open(): at the title (6.wav) and at the day intro (3.wav).
    mkfifo 6.wav 3.wav
    start
    [ -n "$wid" ] && xdotool windowfocus --sync "$wid" 2>/dev/null
    read -r x y < <(xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
    shot_when "$game" menu.png "640x120+$x+$((y + 360))" "#CC00CC" 100 || no "FIFO cues: no title menu"
    xdotool key Return
    # The day intro's orange, with its cue asked for.
    shot_when "$game" intro.png "640x480+$x+$y" "#20A0FF" 100000 || no "FIFO cues: no day intro"
    kill -TERM "$game"
    ends_within 10
    [ "$status" = 0 ] || no "FIFO cues: exit status $status: $(head -3 game.err)"
    sanitizer_clean "FIFO cues"
    rm 6.wav 3.wav
    # A valid WAV of 60 MB as the title cue, 8-bit at 8 kHz so that it needs
    # converting: too big to be a cue, so the alert plays; the game neither
    # reads it nor holds it (it used to, at many times its size).
    le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24)); }
    size=60000000
    printf "RIFF$(le32 $((size + 36)))WAVEfmt $(le32 16)\x01\x00\x01\x00$(le32 8000)$(le32 8000)"'\x01\x00\x08\x00'"data$(le32 $size)" >6.wav
    truncate -s $((size + 44)) 6.wav
    start
    sleep 1
    peak=$(awk '/VmHWM/ {print $2}' /proc/"$game"/status)
    [ "${peak:-0}" -lt 200000 ] || no "huge cue: peak resident memory $peak kB"
    read=$(awk '/^rchar/ {print $2}' /proc/"$game"/io)
    [ "${read:-0}" -lt "$size" ] || no "huge cue: the game read $read bytes"
    kill -TERM "$game"
    ends_within 10
    [ "$status" = 0 ] || no "huge cue: exit status $status: $(head -3 game.err)"
    sanitizer_clean "huge cue"
    ;;
  bigscale)
    # --scale 8 on a 1280 x 1024 screen: 2 is the largest that fits, said
    # once, and the window lies wholly on the screen.
    start --scale 8
    read -r x y < <(xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
    read -r w h < <(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, s, "x"); print s[1], s[2]}')
    # The title picture, doubled, fills the window once it is drawn.
    shot_when "$game" root.png "1280x960+$x+$y" "#A0FFA0" 600000 || true
    kill -TERM "$game"
    ends_within 10
    [ "$status" = 0 ] || no "exit status $status: $(head -3 game.err)"
    [ "$w" = 1280 ] && [ "$h" = 960 ] || no "window ${w}x$h, want 1280x960"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ] ||
      no "window at ($x, $y) hangs off the 1280 x 1024 screen"
    lines=$(wc -l <game.err)
    [ "$lines" = 1 ] && grep -q "scale 2" game.err || no "want one line naming scale 2: $(head -3 game.err)"
    n=$(count root.png "1280x960+$x+$y" "#A0FFA0")
    [ "$n" -gt 600000 ] || no "the title colour covers $n pixels of the window"
    sanitizer_clean "big scale"
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
[ $fail = 0 ] && echo "window test ($mode) passed"
exit $fail
