#!/usr/bin/env bash
# The real executable in a real X server: the window appears centred, shows
# the title screen's light green, and the program exits with status 0 when
# the window is asked to close.
set -euo pipefail
exe=$1
closer=$2

# Runs inside the X server: start, find the window, screenshot, close.
if [ "${3:-}" = --inner ]; then
  "$exe" 2>game.err &
  pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  sleep 1
  import -window root root.png
  read -r x y < <(xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
  "$closer" "$wid"
  status=0
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running after close"; kill "$pid"; exit 1; fi
  wait "$pid" || status=$?
  echo "$x $y $status"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
result=$(xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$exe" "$closer" --inner)
read -r x y status <<<"$(echo "$result" | tail -1)"

fail=0
# On a 1024 x 768 screen the 644 x 480 frame starts at (190, 144).
[ "$x" = 190 ] && [ "$y" = 144 ] || { echo "FAIL: window at ($x, $y), want (190, 144)"; fail=1; }
[ "$status" = 0 ] || { echo "FAIL: exit status $status after close"; cat game.err; fail=1; }
# The title background 0xA0FFA0 (BGR) is RGB #A0FFA0 inside the window.
inside=$(/usr/bin/convert root.png -crop 640x480+$x+$y +repage -format %c histogram:info:- |
         awk 'toupper($0) ~ /#A0FFA0/ {gsub(":", "", $1); print $1}')
[ "${inside:-0}" -gt 100000 ] || { echo "FAIL: title colour covers ${inside:-0} pixels of the window"; fail=1; }
[ $fail = 0 ] && echo "window test passed"
exit $fail
