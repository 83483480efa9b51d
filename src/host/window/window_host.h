// The windowed game: an SDL2 window showing the display surface, the event
// loop that sleeps until the next tick or event, keys, focus and sound.
#pragma once

#include "host/options.h"

namespace gorimon {

// Returns the process exit status: 0 when the window is closed or SIGTERM,
// SIGINT or SIGHUP ends the game, 1 when the game cannot start (no display,
// no font for the language) or another program destroyed its window.
int RunWindow(const WindowOptions& options, Language language = Language::Japanese);

}  // namespace gorimon
