// SDL's video side, from SDL_Init to SDL_Quit, and the game's window in it:
// where it opens, its icon, caption and fullscreen. Failures before the game
// can run are StartupErrors.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "host/window/placement.h"

namespace gorimon {

// A failure before the game can run: the message, and whether a display
// exists to show it on.
struct StartupError {
  std::string message;
  bool haveDisplay;
};

// Says why the game cannot run: on standard error, and in a message box
// when there is a display to show one on.
void ReportStartupError(const StartupError& e);

// SDL itself, with a real display or none (then a StartupError).
class SdlVideo {
 public:
  SdlVideo();
  ~SdlVideo() { SDL_Quit(); }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

struct WindowReleaser {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowReleaser>;

// The screen the game centres on, and the part of it windows may use.
struct Screen {
  int width = 1024, height = 768;
  Area usable{0, 0, 1024, 768};
};
Screen MainScreen();

// Opens the game's window, hidden, at `scale` where the form's outer corner
// `form` puts it (a window manager places its frame there; a larger scale
// keeps the same centre, one too large for the screen shrinks, with a line
// saying so), with the game's icon and a frame without a maximise button.
WindowPtr OpenGameWindow(const char* caption, int scale, const Area& form, const Area& usable);

// The title in SDL's way and in the X conventions' (host/window/x11_props.h).
void SetTitle(SDL_Window* window, const std::string& title);

}  // namespace gorimon
