# Shared by the window tests (sourced): an X server of their own, the game
# started in it, and waiting for what the screen shows, never for a fixed time
# (a busy machine only makes the waits longer; ctest's timeout ends a hang).

# Starts Xvfb with a screen of $1 and waits until it answers: sets DISPLAY,
# xvfb. The game it will show keeps its high score, kept games and settings
# in the test's own folder ($work), never the player's: several tests run at
# once.
start_x() {
  export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
  # The server picks a free display itself, so parallel tests never collide.
  # -noreset: a server that resets when its last client leaves refuses the
  # next one for a moment.
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>display 2>xvfb.err &
  xvfb=$!
  until [ -s display ]; do
    kill -0 "$xvfb" 2>/dev/null || { echo "FAIL: Xvfb did not start: $(cat xvfb.err)"; exit 1; }
    sleep 0.1
  done
  # Answering, not just listening; the number is read again in case it was
  # caught half written.
  until export DISPLAY=":$(head -1 display)" && xdotool getdisplaygeometry >/dev/null 2>&1; do
    kill -0 "$xvfb" 2>/dev/null || { echo "FAIL: the X server on $DISPLAY died: $(cat xvfb.err)"; exit 1; }
    sleep 0.1
  done
}

# Starts openbox and waits until it runs its start-up command: a window
# mapped earlier may never be managed, and focus changes need it. Sets wm;
# needs $work and $mode.
start_wm() {
  openbox --startup "touch $work/wm.ready" >wm.log 2>&1 &
  wm=$!
  until [ -e wm.ready ]; do
    kill -0 "$wm" 2>/dev/null || { echo "FAIL ($mode): the window manager did not start: $(cat wm.log)"; exit 1; }
    sleep 0.1
  done
}

# Waits for a visible window of process $1 while it runs: prints its id, or
# nothing once the process has ended without one.
window_of() {
  local id
  while kill -0 "$1" 2>/dev/null; do
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
}

# Pixels of one colour inside a region: FILE WxH+X+Y #RRGGBB
count() {
  /usr/bin/convert "$1" -crop "$2" +repage -format %c histogram:info:- |
    awk -v c="$3" 'toupper($0) ~ c {gsub(":", "", $1); n += $1} END {print n + 0}'
}

# Takes screenshots into FILE until REGION holds more than MIN pixels of
# COLOUR (or fewer than MAX, given as -MAX), while process PID runs.
#   shot_when PID FILE WxH+X+Y #RRGGBB MIN
shot_when() {
  local pid=$1 file=$2 region=$3 colour=$4 limit=$5 n
  while kill -0 "$pid" 2>/dev/null; do
    /usr/bin/import -window root "$file"
    n=$(count "$file" "$region" "$colour")
    if [ "$limit" -lt 0 ]; then [ "$n" -lt $((-limit)) ] && return 0; else [ "$n" -gt "$limit" ] && return 0; fi
    sleep 0.1
  done
  return 1
}
