// The windowed game: an SDL2 window showing the display surface, the event
// loop that sleeps until the next tick or event, keys, focus and sound.
#pragma once

#include <functional>

#include "state/texts.h"

namespace gorimon {

struct WindowOptions {
  int scale = 1;
  bool fullscreen = false;
  bool keepHighScore = true;  // --no-save: neither read nor write the stored one
};

// Returns the process exit status: 0 when the window is closed or SIGTERM,
// SIGINT or SIGHUP ends the game, 1 when the game cannot start (no display,
// no font for the language) or another program destroyed its window.
// `beforeFonts`, if given, runs on the thread that finds the fonts, first:
// it waits for work begun earlier that the fonts need.
int RunWindow(const WindowOptions& options, Language language = Language::Japanese,
              std::function<void()> beforeFonts = {});

}  // namespace gorimon
