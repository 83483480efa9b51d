#!/usr/bin/env bash
# The real executable in a real X server (Xvfb).
#   window_test.sh GAME CLOSER basic   window centred, title colour, exit 0 on close
#   window_test.sh GAME CLOSER scale2  --scale 2 shows the picture doubled
#   window_test.sh GAME CLOSER play    typed keys: menu, Enter, walk, pause, resume
#   window_test.sh GAME CLOSER english --lang en: English caption and title
#   window_test.sh GAME CLOSER props   title and frame properties; a broken stored high score
set -euo pipefail
exe=$1
closer=$2
mode=$3

. "$(dirname "$0")/window_lib.sh"

# Starts the game, waits for its window: sets pid and wid.
start() {
  "$exe" "$@" 2>>game.err &
  pid=$!
  wid=$(window_of "$pid")
  [ -n "$wid" ] || echo "no window: the game ended first" >>game.err
}

# Closes the window as a window manager does; the status goes to the file status.
finish() {
  [ -z "$wid" ] || "$closer" "$wid"
  # A game that does not end after its window is closed hangs: ctest's
  # timeout ends that.
  status=0
  wait "$pid" || status=$?
  echo "$status" >>status
}

# Runs inside the X server.
inner() {
  local args=()
  [ "$mode" = scale2 ] && args=(--scale 2)
  [ "$mode" = english ] && args=(--lang en)
  if [ "$mode" = props ]; then
    mkdir -p state/gorimon
    printf 'not a score\n' >state/gorimon/high-score
  fi
  start "${args[@]}"
  read -r x y < <(xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
  echo "$x $y" >where
  xdotool getwindowname "$wid" >caption
  # The title's background once it is drawn.
  local k=1
  [ "$mode" = scale2 ] && k=2
  shot_when "$pid" root.png "$((640 * k))x$((480 * k))+$x+$y" "#A0FFA0" $((100000 * k * k)) || true
  if [ "$mode" = play ]; then
    xdotool windowfocus --sync "$wid" || true
    # The title menu (magenta) comes up after some six seconds.
    shot_when "$pid" menu.png "640x120+$x+$((y + 360))" "#CC00CC" 100 || true
    xdotool key Return
    # Play: the floor's green; the old man stands at pixel (304, 224), but
    # only once the intro has shown the empty maze.
    shot_when "$pid" before.png "640x300+$x+$((y + 60))" "#00FF80" 20000 || true
    spot="32x32+$((x + 304))+$((y + 224))"
    shot_when "$pid" before.png "$spot" "#00FF80" -500 || true
    local standing
    standing=$(count before.png "$spot" "#00FF80")
    # Held left until he has left his spot and the floor shows there.
    xdotool keydown Left
    shot_when "$pid" after.png "$spot" "#00FF80" "$standing" || true
    xdotool keyup Left
    xdotool key Escape
    shot_when "$pid" paused.png "640x200+$x+$((y + 80))" "#FF0000" 500 || true
    xdotool key Escape
    shot_when "$pid" resumed.png "640x200+$x+$((y + 80))" "#FF0000" -50 || true
  fi
  if [ "$mode" = props ]; then
    LC_ALL=C.UTF-8 xprop -id "$wid" WM_NAME WM_ICON_NAME _MOTIF_WM_HINTS >props
    LC_ALL=C.UTF-8 xdotool search --name 'ごりもんのラーメン屋' >found || true
    echo "$wid" >wid
  fi
  finish
  if [ "$mode" = props ]; then
    cp game.err first.err
    start --no-save  # neither reads nor writes the stored score
    finish
  fi
}

work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
export XDG_STATE_HOME="$work/state"  # never the player's own high score
export XDG_CONFIG_HOME="$work/config"  # nor their settings
screen=1024x768x24
[ "$mode" = scale2 ] && screen=1600x1200x24
start_x "$screen"
inner
read -r x y <where
status=$(sort -u status | tr '\n' ' ' | sed 's/ $//')

fail=0
no() { echo "FAIL ($mode): $*"; fail=1; }
[ "$status" = 0 ] || no "exit status $status after close: $(cat game.err)"
if grep -q "Sanitizer" game.err; then no "sanitizer report:"; cat game.err; fi

case $mode in
  basic)
    # On a 1024 x 768 screen the 644 x 480 frame starts at (190, 144).
    [ "$x" = 190 ] && [ "$y" = 144 ] || no "window at ($x, $y), want (190, 144)"
    # The title background 0xA0FFA0 (BGR) is RGB #A0FFA0.
    n=$(count root.png "640x480+$x+$y" "#A0FFA0")
    [ "$n" -gt 150000 ] || no "title colour covers $n pixels of the window"
    ;;
  scale2)
    n=$(count root.png "1280x960+$x+$y" "#A0FFA0")
    [ "$n" -gt 600000 ] || no "title colour covers $n pixels of the doubled window"
    # Doubled: halving and doubling again by sampling changes no pixel.
    /usr/bin/convert root.png -crop "1280x960+$x+$y" +repage window.png
    /usr/bin/convert window.png -sample 50% -sample 200% resampled.png
    diff=$(/usr/bin/compare -metric AE window.png resampled.png null: 2>&1 || true)
    [ "$diff" = 0 ] || no "$diff pixels are not in 2x2 blocks"
    ;;
  play)
    n=$(count menu.png "640x120+$x+$((y + 360))" "#CC00CC")
    [ "$n" -gt 100 ] || no "the title menu is not up ($n magenta pixels)"
    # The old man starts at pixel (304, 224) of the picture; after walking
    # left that spot shows floor again, and his picture moved.
    spot="32x32+$((x + 304))+$((y + 224))"
    before=$(count before.png "$spot" "#00FF80")
    after=$(count after.png "$spot" "#00FF80")
    [ "$after" -gt "$before" ] || no "he did not walk (floor pixels $before -> $after)"
    red=$(count paused.png "640x200+$x+$((y + 80))" "#FF0000")
    [ "$red" -gt 500 ] || no "no pause screen ($red red pixels)"
    red=$(count resumed.png "640x200+$x+$((y + 80))" "#FF0000")
    [ "$red" -lt 50 ] || no "the pause texts stayed after resuming ($red red pixels)"
    ;;
  english)
    [ "$(cat caption)" = "Gorimon's Ramen Shop" ] || no "caption '$(cat caption)'"
    n=$(count root.png "640x480+$x+$y" "#A0FFA0")
    [ "$n" -gt 150000 ] || no "title colour covers $n pixels of the window"
    # The tagline in red across the top.
    red=$(count root.png "640x30+$x+$y" "#FF0000")
    [ "$red" -gt 500 ] || no "no tagline ($red red pixels)"
    ;;
  props)
    # The title for tools that read the old properties, in their encoding.
    grep -qx 'WM_NAME(COMPOUND_TEXT) = "ごりもんのラーメン屋"' props || no "WM_NAME: $(grep WM_NAME props)"
    grep -qx 'WM_ICON_NAME(COMPOUND_TEXT) = "ごりもんのラーメン屋"' props || no "WM_ICON_NAME: $(grep WM_ICON props)"
    grep -qx "$(cat wid)" found || no "xdotool search --name does not find the window"
    # Motif hints: functions and decorations both leave out maximising, and
    # the frame can still be resized.
    read -r flags funcs decor _ < <(sed -n 's/^_MOTIF_WM_HINTS.* = //p' props | tr -d ',')
    (( (flags & 3) == 3 && (funcs & 0x10) == 0 && (funcs & 0x2) && (decor & 0x40) == 0 && (decor & 0x4) )) ||
      no "Motif hints: $(grep MOTIF props)"
    # A broken high score: one warning, the file left alone; --no-save: silence.
    n=$(grep -c 'holds no high score' first.err || true)
    [ "$n" = 1 ] || no "$n warnings about the broken high score: $(cat first.err)"
    [ "$(cat state/gorimon/high-score)" = "not a score" ] || no "the broken high score was overwritten"
    n=$(grep -c 'high score' game.err || true)
    [ "$n" = 1 ] || no "--no-save still read the high score: $(cat game.err)"
    ;;
esac
[ $fail = 0 ] && echo "window test ($mode) passed"
exit $fail
