#include "host/window/lost_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace gorimon {

namespace {

// The X window being watched, and whether a request on it failed because it
// is no longer there. Set by the error handler, which may run on any thread
// that talks to the X server. Never cleared: errors on that id after SDL
// destroyed the window are just as harmless.
std::atomic<unsigned long> gWatched{0};
std::atomic<bool> gGone{false};

int OnXError(Display*, XErrorEvent* e) {
  if (e->resourceid != 0 && e->resourceid == gWatched && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
    gGone = true;  // said once, by the host, not once per request
    return 0;
  }
  std::fprintf(stderr, "gorimon: X error %d (request %d) ignored\n", e->error_code, e->request_code);
  return 0;
}

std::function<void()> gLastWords;

[[noreturn]] int OnXIOError(Display*) {
  static std::atomic<bool> once{false};
  if (!once.exchange(true) && gLastWords) gLastWords();
  std::fprintf(stderr, "gorimon: the connection to the display was lost; the game ends\n");
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace

void InstallXErrorHandler() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

void SetDisplayLostHandler(std::function<void()> lastWords) { gLastWords = std::move(lastWords); }

LostWindow::LostWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  xid_ = info.info.x11.window;
  gGone = false;
  gWatched = xid_;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // DestroyNotify arrives as one
}

void LostWindow::see(const SDL_Event& ev) {
  if (ev.type != SDL_SYSWMEVENT || !ev.syswm.msg || ev.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = ev.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == xid_) destroyed_ = true;
}

bool LostWindow::lost() const { return xid_ != 0 && (destroyed_ || gGone); }

void LostWindow::beforeRelease() {
  if (!lost()) return;
  XEvent unmap{};
  unmap.xunmap.type = UnmapNotify;
  unmap.xunmap.display = static_cast<Display*>(display_);
  unmap.xunmap.event = xid_;
  unmap.xunmap.window = xid_;
  XPutBackEvent(static_cast<Display*>(display_), &unmap);
}

}  // namespace gorimon
