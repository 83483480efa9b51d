/*
 * Runs the game in an SDL window on the desktop. It starts SDL video and refuses the invisible
 * drivers, opens the font and builds the TForm1 around shared sound, key, scheduler and
 * screen-size services, then opens the window. The main loop runs every due timer handler first,
 * then presents through Presenter, which composes the view and redraws only when the picture or
 * label changed. It then sleeps until the next timer is due or an event arrives. Key events feed
 * both the held-key state and the form's typed-key handler.
 */
#include "app/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/tform1.h"
#include "app/view.h"
#include "gfx/sheets.h"
#include "platform/sdl_sound.h"

namespace gorimon {

namespace {

// The message always goes to stderr; the box is shown only when `haveDisplay` is set, because
// before SDL video is up there is nothing to show it on.
void Fail(const std::string& message, bool haveDisplay) {
  std::fprintf(stderr, "gorimon: %s\n", message.c_str());
  if (haveDisplay) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kCaptionUtf8, message.c_str(), nullptr);
}

// Arrow and keypad keys become the virtual key codes KeyState tracks; any other key gives -1,
// which the caller ignores.
int VirtualKeyOf(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LEFT: return platform::kVkLeft;
    case SDL_SCANCODE_RIGHT: return platform::kVkRight;
    case SDL_SCANCODE_UP: return platform::kVkUp;
    case SDL_SCANCODE_DOWN: return platform::kVkDown;
    // SDL names the keypad keys by position, whatever the NumLock state.
    case SDL_SCANCODE_KP_2: return platform::kVkNumpad2;
    case SDL_SCANCODE_KP_4: return platform::kVkNumpad4;
    case SDL_SCANCODE_KP_6: return platform::kVkNumpad6;
    case SDL_SCANCODE_KP_8: return platform::kVkNumpad8;
    default: return -1;
  }
}

// The three Enter keys give 13, Space 32 and Esc 27, the bytes Neryoku receives; any other key
// gives -1.
int TypedCharOf(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_SPACE: return 32;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return -1;
  }
}

// A resizable frame with a minimise button but no maximise button: SDL has
// no flag for that, so ask the window manager through the Motif hints.
void DropMaximiseButton(SDL_Window* window) {
  // SDL_VERSION must fill in the version before SDL_GetWindowWMInfo is called, or the call fails;
  // off X11 the window keeps its normal frame.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // Motif hints: flags say functions and decorations follow. Functions:
  // resize, move, minimise, close. Decorations: border, resize handles,
  // title, window menu, minimise button.
  struct {
    // Five fields, written below as five format-32 items; with format 32 Xlib reads each item as a
    // C long, hence the long-sized fields.
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
  } hints = {1 | 2, 2 | 4 | 8 | 32, 2 | 4 | 8 | 16 | 32, 0, 0};
  Display* dpy = info.info.x11.display;
  Atom atom = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
  // PropModeReplace overwrites any earlier hints; XFlush sends the request now rather than at the
  // next Xlib call.
  XChangeProperty(dpy, info.info.x11.window, atom, atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&hints), 5);
  XFlush(dpy);
}

// Returns a new ABGR8888 surface the caller must free, or null if it cannot be made. Pixels of the
// corner colour become 0, fully transparent; all others get an opaque alpha byte, so 0x336699
// becomes 0xFF336699.
SDL_Surface* IconSurface(const platform::Surface& icon) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, icon.width(), icon.height(), 32, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return nullptr;
  platform::Colour outside = icon.pixel(0, 0);  // the corner colour is the background
  for (int y = 0; y < icon.height(); ++y) {
    // Rows are addressed through `pitch`, because SDL may pad each row beyond width * 4 bytes.
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < icon.width(); ++x) {
      platform::Colour c = icon.pixel(x, y);
      row[x] = c == outside ? 0 : (c | 0xFF000000u);
    }
  }
  return s;
}

// Owns the renderer and one streaming texture of the view's size. The logical size with integer
// scaling letterboxes the 640 x 480 view into any window size by whole factors, and nearest
// filtering keeps the pixels sharp.
class Presenter {
 public:
  Presenter(SDL_Window* window, int scale) : window_(window) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    // Falls back to the software renderer when no accelerated one can be made.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    // On failure the texture stays null, so ok() reports false.
    if (!renderer_) return;
    SDL_RenderSetLogicalSize(renderer_, kViewWidth, kViewHeight);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, kViewWidth,
                                 kViewHeight);
    (void)scale;
  }
  ~Presenter() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
  }
  bool ok() const { return texture_ != nullptr; }

  // Presents when the picture or the floating label changed, or when asked.
  void present(TForm1& form, bool force) {
    const platform::Label& l = form.Label1;
    uint64_t version = form.Image1.canvas.version();
    bool same = version == version_ && l.Visible == labelVisible_ && l.Left == labelLeft_ && l.Top == labelTop_;
    if (same && !force) return;
    // The compared state is stored before composing, so the next call compares against what is
    // about to be shown.
    version_ = version;
    labelVisible_ = l.Visible;
    labelLeft_ = l.Left;
    labelTop_ = l.Top;
    ComposeView(form, view_);
    // The pitch passed is kViewWidth * 4, taking the view's rows as 4 bytes per pixel with no
    // padding.
    SDL_UpdateTexture(texture_, nullptr, view_.pixels(), kViewWidth * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clearing to black fills the bars the logical size leaves around the view.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Window* window_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  platform::Surface view_{kViewWidth, kViewHeight};
  // Starts at all ones so that no real canvas version matches it before the first present.
  uint64_t version_ = ~uint64_t(0);
  bool labelVisible_ = false;
  int labelLeft_ = 0, labelTop_ = 0;
};

}  // namespace

// Returns 1 after any set-up failure, calling SDL_Quit on each such path; otherwise returns once
// the window is closed or SDL_QUIT arrives.
int RunWindow(const WindowOptions& options) {
  // With the value "0", SDL installs its SIGINT/SIGTERM handlers, which turn those signals into
  // SDL_QUIT events and so end the loop normally.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    Fail(std::string("no display: ") + SDL_GetError() + " (is DISPLAY set?)", false);
    return 1;
  }
  // Without a display SDL quietly picks an invisible driver: that is no
  // display to us, unless someone asked for it by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  // For example, the "dummy" driver is accepted when SDL_VIDEODRIVER=dummy is set, and rejected
  // when the variable is unset.
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
      !(asked && !std::strcmp(asked, driver))) {
    Fail("no display found (is DISPLAY or WAYLAND_DISPLAY set?)", false);
    SDL_Quit();
    return 1;
  }

  std::unique_ptr<platform::Font> font;
  try {
    // Video is up by now, so a font failure is also shown in a message box.
    font = platform::Font::open();
  } catch (const std::exception& e) {
    Fail(e.what(), true);
    SDL_Quit();
    return 1;
  }

  int status = 0;
  {
    // The inner block holds the services, the form and the window, so they are destroyed before
    // SDL_Quit runs.
    platform::SdlSound sound;
    platform::KeyState keys;
    // Four timers, used by TForm1 as Timer1..Timer4 through indices 0..3.
    platform::Scheduler scheduler(4);
    SDL_DisplayMode mode;
    // Used for centring when the desktop mode cannot be read.
    int screenW = 1024, screenH = 768;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      screenW = mode.w;
      screenH = mode.h;
    }
    const Uint64 start = SDL_GetTicks64();
    // Milliseconds since start, so the clock begins at the same 0 the scheduler is set to before
    // the form's constructor configures its timers.
    auto now = [start] { return static_cast<int64_t>(SDL_GetTicks64() - start); };
    scheduler.setNow(0);
    TForm1 form(platform::Services{*font, sound, keys, scheduler, screenW, screenH});

    const int scale = options.scale;
    // A larger scale keeps the same centre as the specified frame.
    const int shiftX = scale > 1 ? (form.Width - kViewWidth * scale) / 2 : 0;
    const int shiftY = scale > 1 ? (form.Height - kViewHeight * scale) / 2 : 0;
    // The window stays hidden until it is positioned, given its icon and made fullscreen, so it
    // never appears in the wrong place.
    SDL_Window* window = SDL_CreateWindow(form.Caption.c_str(), form.Left + shiftX, form.Top + shiftY,
                                          kViewWidth * scale, kViewHeight * scale,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
      Fail(std::string("cannot open the window: ") + SDL_GetError(), true);
      SDL_Quit();
      return 1;
    }
    // The minimum is the logical view size, so the integer scale never falls below 1.
    SDL_SetWindowMinimumSize(window, kViewWidth, kViewHeight);
    DropMaximiseButton(window);
    // The icon surface is freed right after SDL_SetWindowIcon, which keeps its own copy.
    if (SDL_Surface* icon = IconSurface(LoadIcon(32))) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
    // The frame's outer corner goes where the centring put the form; SDL
    // places the client area, so step in by the frame once it is known.
    int top = 0, left = 0, bottom = 0, right = 0;
    // The position is corrected only when the border size is known and non-zero; otherwise the
    // first placement stands.
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && (top || left))
      SDL_SetWindowPosition(window, form.Left + shiftX + left, form.Top + shiftY + top);
    if (options.fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window);
    // Text input is turned off: typed keys reach the game only through the KEYDOWN scancodes
    // mapped above.
    SDL_StopTextInput();

    Presenter presenter(window, scale);
    // Without a texture nothing can be drawn, so the window is torn down and the run fails.
    if (!presenter.ok()) {
      Fail(std::string("cannot draw into the window: ") + SDL_GetError(), true);
      SDL_DestroyWindow(window);
      SDL_Quit();
      return 1;
    }
    // Forced, so the first frame appears even though nothing has changed yet.
    presenter.present(form, true);

    bool running = true;
    while (running) {
      int64_t t = now();
      scheduler.setNow(t);
      // runOneDue returns a negative value once nothing is due at t. Each handler runs to its end
      // before the next, and all handlers due by t run before anything is presented.
      while (scheduler.runOneDue(t) >= 0) {
      }
      bool force = false;
      // The expose, resize and restore events set `force`, because the window's contents may have
      // been lost and must be redrawn even when the picture is unchanged.
      auto handle = [&](const SDL_Event& ev) {
        switch (ev.type) {
          case SDL_QUIT: running = false; break;
          case SDL_WINDOWEVENT:
            switch (ev.window.event) {
              case SDL_WINDOWEVENT_FOCUS_GAINED: form.Active = true; break;
              case SDL_WINDOWEVENT_FOCUS_LOST:
                form.Active = false;
                // Keys released while the window had no focus send no KEYUP, so every key is
                // released here to stop one from staying held.
                keys.releaseAll();
                break;
              case SDL_WINDOWEVENT_EXPOSED:
              case SDL_WINDOWEVENT_SIZE_CHANGED:
              case SDL_WINDOWEVENT_RESTORED: force = true; break;
              case SDL_WINDOWEVENT_CLOSE: running = false; break;
              default: break;
            }
            break;
          case SDL_KEYDOWN:
          case SDL_KEYUP: {
            bool down = ev.type == SDL_KEYDOWN;
            int vk = VirtualKeyOf(ev.key.keysym.scancode);
            // Arrow state is polled by play through KeyHeld; typed keys act only on key-down,
            // which SDL repeats while a key is held.
            if (vk >= 0) keys.set(vk, down);
            int typed = TypedCharOf(ev.key.keysym.scancode);
            if (down && typed >= 0) {
              // The scheduler's clock is brought up to the moment of the key, so any timer Neryoku
              // starts counts from the press and not from the top of the loop.
              scheduler.setNow(now());
              form.Neryoku(static_cast<uint8_t>(typed));
            }
            break;
          }
          default: break;
        }
      };
      presenter.present(form, false);
      std::optional<int64_t> due = scheduler.nextDue();
      int timeout = -1;
      // With nothing due the wait has no limit. Otherwise it lasts the milliseconds left, clamped
      // to [0, 2^30]: due at 500 with now() at 480 gives 20 ms, and an overdue timer gives 0.
      if (due) timeout = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(*due - now(), 1 << 30)));
      SDL_Event ev;
      // The first event ends the wait, and the poll loop then drains the rest, so a burst of
      // events is handled in one pass before the forced present.
      if (timeout < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, timeout)) {
        handle(ev);
        while (SDL_PollEvent(&ev)) handle(ev);
      }
      if (force) presenter.present(form, true);
    }
    SDL_DestroyWindow(window);
  }
  SDL_Quit();
  return status;
}

}  // namespace gorimon
