#!/usr/bin/env bash
# The real executable in a real X server (Xvfb): what a player finds around
# the game.
#   window_comfort_test.sh GAME sound   M silences the cues (SDL's disk audio as the sound card), the
#                                       setting lasts into the next run, as do - + and F11, unless
#                                       --no-save; Ctrl+Q after points exits 0 with the score saved
#   window_comfort_test.sh GAME watch   watching at 8 times ends on the replay's picture; "next game"
#                                       lands on the first game's start; Enter after the end plays
# It waits for what the live trace, the files or the screen show, never for
# a fixed time.
set -uo pipefail
set -m  # a background job of a script would start with SIGINT ignored
exe=$1
mode=$2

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
. "$(dirname "$0")/window_lib.sh"
export XDG_STATE_HOME="$work/state"    # never the player's own high score
export XDG_CONFIG_HOME="$work/config"  # nor their settings
settings=config/gorimon/settings.ini

fail=0
no() {
  echo "FAIL ($mode): $*"
  fail=1
}

start_x 1024x768x24
start_wm

# Starts the game with its window up and focused: sets game, wid, x, y.
start() {
  "$exe" "$@" 2>game.err &
  game=$!
  wid=$(window_of "$game")
  [ -n "$wid" ] || { no "no window: $(cat game.err)"; return 1; }
  read -r x y < <(xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
}

# Waits while the game runs until the command $1 succeeds.
until_true() {
  until eval "$1"; do
    kill -0 "$game" 2>/dev/null || { no "the game ended before: $1 ($(cat game.err))"; return 1; }
    sleep 0.1
  done
}
until_trace() { until_true "grep -q '$1' live.jsonl 2>/dev/null"; }
until_title() { until_true "xdotool getwindowname $wid | grep -q '$1'"; }

# Waits for the game to end; sets status.
ends() {
  status=0
  wait "$game" || status=$?
  game=
}

# Bytes of the disk audio file from offset $1 on that are not silence (the
# device takes signed 16-bit samples, whose silence is 0).
loud_bytes() { tail -c +"$(($1 + 1))" audio.raw | tr -d '\0' | wc -c; }
audio_size() { stat -c %s audio.raw 2>/dev/null || echo 0; }
# Waits until the audio file has grown by $1 bytes since offset $2.
until_audio() { until_true "[ \$(audio_size) -ge $(($2 + $1)) ]"; }

# The picture in the window, but for the badge's corner (the top left
# 320 x 56), which the window draws over the game's picture.
masked() { /usr/bin/convert "$1" -fill black -draw 'rectangle 0,0 319,55' "$2"; }
same_picture() {
  /usr/bin/import -window "$wid" got.png
  masked got.png got-masked.png
  masked "$1" want-masked.png
  diff=$(/usr/bin/compare -metric AE got-masked.png want-masked.png null: 2>&1 || true)
  [ "$diff" = 0 ] || no "$2 ($diff pixels differ)"
}

case $mode in
  sound)
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
    # 1. The sound on, as it starts: the title's cue is heard.
    start --trace live.jsonl || exit 1
    second=44100  # bytes: a second of 22050 Hz 16-bit mono
    until_true '[ $(loud_bytes 0) -gt 0 ]'
    # M: off at once, kept at once, said over the picture (the window's
    # own picture only: the trace has no word of it).
    xdotool key m
    until_true "grep -qx 'muted = yes' $settings 2>/dev/null"
    until_audio 8192 "$(audio_size)"  # what the device held already
    from=$(audio_size)
    until_trace '"menuKeysOn":1'
    xdotool key Return  # the day's cue, silent
    until_trace '"phase":40'
    xdotool keydown Right  # to 10 points
    until_trace '"moveDX":1'
    xdotool keyup Right
    until_trace '"score":10'
    until_audio "$second" "$from"
    [ "$(loud_bytes "$from")" = 0 ] || no "the cues went on after M: $(loud_bytes "$from") bytes not silent"
    # Ctrl+Q: the end of every other way out, the score saved.
    xdotool key ctrl+q
    ends
    [ "$status" = 0 ] || no "Ctrl+Q: exit status $status: $(cat game.err)"
    [ "$(cat state/gorimon/high-score 2>&1)" = 10 ] || no "Ctrl+Q: high score $(cat state/gorimon/high-score 2>&1)"
    [ -s state/gorimon/last-game.txt ] || no "Ctrl+Q: the last game is not kept"
    [ -s game.err ] && no "it said: $(cat game.err)"
    # 2. The next run starts silent: a whole title, its cue included, is.
    rm -f audio.raw live.jsonl
    start --trace live.jsonl || exit 1
    until_trace '"menuKeysOn":1'
    until_audio "$second" 0
    [ "$(loud_bytes 0)" = 0 ] || no "the next run is not silent: $(loud_bytes 0) bytes"
    # - and +: louder brings the sound back, a step at a time.
    xdotool key plus
    until_true "grep -qx 'muted = no' $settings && grep -qx 'volume = 100' $settings"
    xdotool key minus minus
    until_true "grep -qx 'volume = 80' $settings"
    xdotool key F11  # fullscreen, kept too
    until_true "grep -qx 'fullscreen = yes' $settings"
    xdotool key ctrl+q
    ends
    [ "$status" = 0 ] || no "Ctrl+Q: exit status $status: $(cat game.err)"
    # 3. --no-save reads the settings and writes none (the keys are taken
    # in order: by Ctrl+Q, M and F11 have been).
    cp "$settings" kept.ini
    start --no-save || exit 1
    xdotool key m F11 ctrl+q
    ends
    [ "$status" = 0 ] || no "--no-save: exit status $status: $(cat game.err)"
    cmp -s kept.ini "$settings" || no "--no-save wrote the settings: $(diff kept.ini "$settings")"
    ;;
  watch)
    # A day's start, its last picture shot by replay mode.
    awk '$1 < 15000 && $2 != "end"' "$(dirname "$0")/golden/bot-day7.txt" >rec.txt
    printf '15000 end\n' >>rec.txt
    { grep -v ' end$' rec.txt; printf '15000 shot want.png\n15000 end\n'; } >shot.txt
    # A game that starts only after five minutes of its title, and the
    # picture right after the Enter that starts it.
    printf '300000 key Enter\n300500 end\n' >late.txt
    printf '300000 key Enter\n300000 shot start.png\n300500 end\n' >late-shot.txt
    "$exe" --lang en --replay shot.txt && "$exe" --lang en --replay late-shot.txt || no "replay mode: status $?"
    # 1. At 8 times: the same last picture as the replay (and so as at 1).
    start --lang en --watch rec.txt || exit 1
    xdotool key 4
    until_title 'has ended'
    same_picture want.png "at 8 times the watched game ends on another picture"
    # Enter after the end: a game of the player's own, from its title.
    xdotool key Return
    until_true "! xdotool getwindowname $wid | grep -q 'recording'"
    shot_when "$game" own.png "640x480+$x+$y" "#A0FFA0" 100000 || no "no title of a game of one's own"
    xdotool key ctrl+q
    ends
    [ "$status" = 0 ] || no "exit status $status after playing: $(cat game.err)"
    # 2. Paused, then "next game": five minutes skipped, standing still on
    # the replay's picture right after the Enter.
    start --lang en --watch late.txt || exit 1
    xdotool key Escape
    until_title 'paused'
    xdotool key n
    shot_when "$game" skipped.png "640x400+$x+$((y + 80))" "#20A0FF" 100000 || no "next game did not reach the day's intro"
    same_picture start.png "next game lands elsewhere than the game's start"
    # Esc goes on, and once it has ended, Esc leaves.
    xdotool key Escape
    until_title 'has ended'
    xdotool key Escape
    ends
    [ "$status" = 0 ] || no "exit status $status after watching: $(cat game.err)"
    [ -e state/gorimon/high-score ] && no "watching saved a high score"
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
if grep -qs Sanitizer game.err; then no "sanitizer report:"; cat game.err; fi
[ $fail = 0 ] && echo "window comfort test ($mode) passed"
exit $fail
