/*
 * Finds the X11 display and window behind an SDL window and sets properties on them directly
 * through Xlib. When SDL reports another video subsystem, or cannot say, each call returns without
 * doing anything.
 */
#include "host/window/x11_props.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gorimon {

namespace {

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

X11Window X11Of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // SDL_VERSION must fill in info.version before the query. An empty result, with a null display,
  // is how both callers learn there is no X11 window to change.
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

}  // namespace

void DropMaximiseButton(SDL_Window* window) {
  X11Window x = X11Of(window);
  if (!x.display) return;
  // Motif hints: flags say functions and decorations follow. Functions:
  // resize, move, minimise, close. Decorations: border, resize handles,
  // title, window menu, minimise button.
  struct {
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
  } hints = {1 | 2, 2 | 4 | 8 | 32, 2 | 4 | 8 | 16 | 32, 0, 0};
  Atom atom = XInternAtom(x.display, "_MOTIF_WM_HINTS", False);
  // With format 32, Xlib reads the data as an array of long, which is why the struct holds five
  // longs and the element count is 5.
  XChangeProperty(x.display, x.window, atom, atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
  XFlush(x.display);
}

void SetLegacyTitle(SDL_Window* window, const char* utf8) {
  X11Window x = X11Of(window);
  if (!x.display) return;
  char* list[] = {const_cast<char*>(utf8)};
  XTextProperty text{};
  if (Xutf8TextListToTextProperty(x.display, list, 1, XStdICCTextStyle, &text) != Success) return;
  XSetWMName(x.display, x.window, &text);
  XSetWMIconName(x.display, x.window, &text);
  XFree(text.value);
  XFlush(x.display);
}

}  // namespace gorimon
