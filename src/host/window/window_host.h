// The windowed game: an SDL2 window showing the display surface, the event
// loop that sleeps until the next tick or event, keys, focus and sound.
#pragma once

#include "host/options.h"

namespace gorimon {

// The game in a window, or a recording watched in one (Options::Watch).
// Returns the process exit status: 0 when the window is closed or SIGTERM,
// SIGINT or SIGHUP ends the game; 1 when the game cannot start (no display,
// no font for the language, an output it cannot write), another program
// destroyed its window or the display went away; 2 for a recording to
// watch that is no replay script, or outputs that would overwrite each other.
int RunWindow(const Options& options);

}  // namespace gorimon
