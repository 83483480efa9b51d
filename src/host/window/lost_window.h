// The game's window destroyed by another X client. Nothing in SDL reports
// that: SDL goes on drawing into a window that is gone, and when it later
// destroys the window it may wait forever for an unmap notice that never
// comes. This watches the X window, so the host can end the game and let SDL
// release the window without waiting.
#pragma once

#include <SDL.h>

#include <functional>

namespace gorimon {

// Installs our X error handler. Xlib's default one ends the process on any
// protocol error, even a harmless one at shutdown (a wake-up sent to a
// window just destroyed). Installed before SDL starts, so SDL chains to it
// and puts it back, not the default, when it shuts down.
// Also installs our handler for a connection to the X server that is gone
// (the server killed, the client cut off by xkill or a window manager's
// force-close): instead of Xlib's raw line and exit, `lastWords` saves what
// must be saved, one line of ours says what happened, and the game exits
// with status 1. `lastWords` runs on the thread that found the loss, in the
// middle of whatever it was doing, and must not talk to the X server.
void InstallXErrorHandler();
void SetDisplayLostHandler(std::function<void()> lastWords);

class LostWindow {
 public:
  // Watches the X window under this SDL window (nothing on other systems).
  explicit LostWindow(SDL_Window* window);
  LostWindow(const LostWindow&) = delete;
  LostWindow& operator=(const LostWindow&) = delete;

  // Looks at an event; SDL passes X events on as SDL_SYSWMEVENT.
  void see(const SDL_Event& ev);
  // The window is gone: destroyed, or an X request found it no longer there.
  bool lost() const;
  // Call before SDL destroys a lost window: our own unmap notice stands in
  // for the one SDL may wait for.
  void beforeRelease();

 private:
  void* display_ = nullptr;  // Display*, kept out of this header
  unsigned long xid_ = 0;
  bool destroyed_ = false;
};

}  // namespace gorimon
