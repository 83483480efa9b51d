// The windowed game: an SDL2 window showing the game (host/live_game.h), and
// the event loop that sleeps until the next tick or event and turns keys,
// gamepads and focus into the game's calls.
#pragma once

#include "host/options.h"

namespace gorimon {

// What a measuring build sees of the window (bench/): the game players run
// has none.
class WindowProbe {
 public:
  virtual ~WindowProbe() = default;
  virtual void firstFrame() = 0;             // the first picture is up
  virtual void handlerRan(const char* ev) = 0;  // a tick ("Timer1".."Timer4") or a key
  virtual void padsStarted() = 0;            // the gamepad subsystem runs
  virtual void done(int frames) = 0;         // the loop ended, having presented `frames`
};

// The game in a window, or a recording watched in one (Options::Watch).
// Returns the process exit status: 0 when the window is closed or SIGTERM,
// SIGINT or SIGHUP ends the game; 1 when the game cannot start (no display,
// no font for the language, an output it cannot write), another program
// destroyed its window or the display went away; 2 for a recording to
// watch that is no replay script, or outputs that would overwrite each other.
int RunWindow(const Options& options, WindowProbe* probe = nullptr);

}  // namespace gorimon
