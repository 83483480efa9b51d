#!/usr/bin/env bash
# The hall of fame in the window (Xvfb): gorimon --watch-best 3 plays the
# third entry's recording from its game's start and ends on the picture
# replay mode shoots at its end.
#   fame_window_test.sh GAME TOOLS
set -uo pipefail
set -m
exe=$1
tools=$2
src=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
xvfb=
wm=
game=
cleanup() {
  [ -n "$game" ] && kill -9 "$game" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
mode=watch
. "$src/window_lib.sh"
export SDL_AUDIODRIVER=dummy
fail=0
no() {
  echo "FAIL: $*"
  fail=1
}

start_x 1024x768x24
start_wm
kept=$XDG_STATE_HOME/gorimon
mkdir -p "$kept"

# The golden game up to its GAME OVER, as the game keeps an entry's
# recording: it ends where the game did.
over=$("$exe" --replay "$src/golden/gameover.txt" --trace - 2>/dev/null |
  awk -F'"t":' '/"phase":500/ {split($2, a, ","); print a[1] + 1; exit}')
[ -n "$over" ] || { echo "FAIL: the golden game never ends"; exit 1; }
awk -v t="$over" '$1 <= t && $2 != "end"' "$src/golden/gameover.txt" >"$kept/fame-c.txt"
printf '%s end\n' "$over" >>"$kept/fame-c.txt"
{ grep -v ' end$' "$kept/fame-c.txt"; printf '%s shot want.png\n%s end\n' "$over" "$over"; } >shot.txt
"$exe" --lang en --replay shot.txt || no "replay mode: status $?"
printf '10 end\n' >"$kept/fame-a.txt"
printf '20 end\n' >"$kept/fame-b.txt"
# Entry 3 begins at the golden game's first Enter.
start=$(awk '$2 == "key" && $3 == "Enter" {print $1; exit}' "$kept/fame-c.txt")
{
  printf '# gorimon hall of fame, format 1\n'
  printf '900\t5\t1781700000\t60000\t0\tfame-a.txt\tAda\n'
  printf '800\t4\t1781700100\t60000\t0\tfame-b.txt\tBo\n'
  printf '%s\t1\t1781700200\t%s\t%s\tfame-c.txt\tCy\n' 10 $((over - start)) "$start"
} >"$kept/hall-of-fame.txt"

"$exe" --lang en --watch-best 3 2>game.err &
game=$!
wid=$(window_of "$game")
if [ -z "$wid" ]; then
  no "no window: $(cat game.err)"
else
  until xdotool getwindowname "$wid" 2>/dev/null | grep -q 'has ended'; do
    kill -0 "$game" 2>/dev/null || { no "the game ended while watching: $(cat game.err)"; break; }
    sleep 0.2
  done
  /usr/bin/import -window "$wid" got.png
  for f in got want; do /usr/bin/convert $f.png -fill black -draw 'rectangle 0,0 319,55' $f-masked.png; done
  diff=$(/usr/bin/compare -metric AE got-masked.png want-masked.png null: 2>&1 || true)
  [ "$diff" = 0 ] || no "the watched entry ends on another picture ($diff pixels differ)"
  "$tools/x11_close" "$wid"
  status=0
  wait "$game" || status=$?
  game=
  [ "$status" = 0 ] || no "exit status $status after watching: $(cat game.err)"
fi
[ -s game.err ] && no "it said: $(cat game.err)"
[ $fail = 0 ] && echo "fame window test passed"
exit $fail
