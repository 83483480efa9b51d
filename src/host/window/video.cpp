#include "host/window/video.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

#include "form/icons.h"
#include "form/tform1.h"
#include "host/window/lost_window.h"
#include "host/window/x11_props.h"

namespace gorimon {

namespace {

struct SurfaceReleaser {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceReleaser>;

SurfacePtr IconSurface(const platform::Surface& icon) {
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, icon.width(), icon.height(), 32, SDL_PIXELFORMAT_ABGR8888));
  if (!s) return nullptr;
  platform::Colour outside = icon.pixel(0, 0);  // the corner colour is the background
  for (int y = 0; y < icon.height(); ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < icon.width(); ++x) {
      platform::Colour c = icon.pixel(x, y);
      row[x] = c == outside ? 0 : (c | 0xFF000000u);
    }
  }
  return s;
}

}  // namespace

void ReportStartupError(const StartupError& e) {
  std::fprintf(stderr, "gorimon: %s\n", e.message.c_str());
  if (e.haveDisplay) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kCaptionUtf8, e.message.c_str(), nullptr);
}

SdlVideo::SdlVideo() {
  InstallXErrorHandler();  // before SDL starts: see there
  // An X display that cannot be reached is named here: SDL would go on to
  // other drivers, whose libraries print lines of their own, and then
  // report no display at all.
  const char* x = SDL_getenv("DISPLAY");
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (x && *x && !SDL_getenv("WAYLAND_DISPLAY") && (!asked || !std::strcmp(asked, "x11"))) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) throw StartupError{std::string("cannot open the X display '") + x + "'", false};
    XCloseDisplay(dpy);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    throw StartupError{std::string("no display: ") + SDL_GetError() + (x ? "" : " (is DISPLAY set?)"), false};
  // Without a display SDL quietly picks an invisible driver: that is no
  // display to us, unless someone asked for it by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
      !(asked && !std::strcmp(asked, driver))) {
    SDL_Quit();
    throw StartupError{"no display found (is DISPLAY or WAYLAND_DISPLAY set?)", false};
  }
}

Screen MainScreen() {
  Screen s;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    s.width = mode.w;
    s.height = mode.h;
  }
  SDL_Rect usable{0, 0, s.width, s.height};
  SDL_GetDisplayUsableBounds(0, &usable);
  s.usable = {usable.x, usable.y, usable.w, usable.h};
  return s;
}

WindowPtr OpenGameWindow(const char* caption, int scale, const Area& form, const Area& usable) {
  const Placement p = PlaceWindow(scale, form, usable);
  if (p.scale < scale)
    std::fprintf(stderr, "gorimon: --scale %d does not fit the screen (%d x %d usable): opening at scale %d\n", scale,
                 usable.w, usable.h, p.scale);
  WindowPtr window(SDL_CreateWindow(caption, p.window.x, p.window.y, p.window.w, p.window.h,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window) throw StartupError{std::string("cannot open the window: ") + SDL_GetError(), true};
  SDL_SetWindowMinimumSize(window.get(), kViewWidth, kViewHeight);
  DropMaximiseButton(window.get());
  if (SurfacePtr icon = IconSurface(LoadIcon(32))) SDL_SetWindowIcon(window.get(), icon.get());
  return window;
}

void SetTitle(SDL_Window* window, const std::string& title) {
  SDL_SetWindowTitle(window, title.c_str());
  SetLegacyTitle(window, title.c_str());
}

}  // namespace gorimon
