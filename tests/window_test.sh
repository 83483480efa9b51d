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

pixel() { /usr/bin/convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
# Pixels of one colour inside a region: FILE WxH+X+Y #RRGGBB
count() {
  /usr/bin/convert "$1" -crop "$2" +repage -format %c histogram:info:- |
    awk -v c="$3" 'toupper($0) ~ c {gsub(":", "", $1); n += $1} END {print n + 0}'
}

# Starts the game, waits for its window: sets pid and wid.
start() {
  "$exe" "$@" 2>>game.err &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -1) || true
  [ -n "$wid" ] || echo "no window within 30 s" >>game.err
}

# Closes the window as a window manager does; the status goes to the file status.
finish() {
  [ -z "$wid" ] || "$closer" "$wid"
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "still running after close" >>game.err; kill "$pid"; fi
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
  sleep 1
  /usr/bin/import -window root root.png
  if [ "$mode" = play ]; then
    xdotool windowfocus --sync "$wid" || true
    sleep 6                       # the title menu is up after 6.16 s
    /usr/bin/import -window root menu.png
    xdotool key Return
    sleep 4.6                     # 40 intro ticks, then play
    /usr/bin/import -window root before.png
    xdotool keydown Left; sleep 0.7; xdotool keyup Left
    sleep 0.2
    /usr/bin/import -window root after.png
    xdotool key Escape; sleep 0.5
    /usr/bin/import -window root paused.png
    xdotool key Escape; sleep 0.5
    /usr/bin/import -window root resumed.png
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
screen=1024x768x24
[ "$mode" = scale2 ] && screen=1600x1200x24
# The server picks a free display itself, so parallel tests never collide.
# -noreset: a server that resets when its last client leaves refuses the
# next one for a moment.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>display 2>xvfb.err &
xvfb=$!
for _ in $(seq 1 100); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || { echo "FAIL ($mode): Xvfb did not start: $(cat xvfb.err)"; exit 1; }
# Answering, not just listening, before the game connects; the display
# number is read again in case it was caught half written.
for _ in $(seq 1 50); do
  export DISPLAY=":$(head -1 display)"
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null || { echo "FAIL ($mode): the X server on $DISPLAY does not answer"; exit 1; }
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
