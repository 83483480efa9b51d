#include "platform/freetype/freetype_face.h"
#include "host/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/input.h"
#include "form/tform1.h"
#include "form/view.h"
#include "gfx/sheets.h"
#include "host/sdl_sound.h"

namespace gorimon {

namespace {

constexpr int64_t kIdleWaitMs = 500;
constexpr int64_t kPadPollMs = 8;

void Fail(const std::string& message, bool haveDisplay) {
  std::fprintf(stderr, "gorimon: %s\n", message.c_str());
  if (haveDisplay) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kCaptionUtf8, message.c_str(), nullptr);
}

// A resizable frame with a minimise button but no maximise button: SDL has
// no flag for that, so ask the window manager through the Motif hints.
void DropMaximiseButton(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // Motif hints: flags say functions and decorations follow. Functions:
  // resize, move, minimise, close. Decorations: border, resize handles,
  // title, window menu, minimise button.
  struct {
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
  } hints = {1 | 2, 2 | 4 | 8 | 32, 2 | 4 | 8 | 16 | 32, 0, 0};
  Display* dpy = info.info.x11.display;
  Atom atom = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
  XChangeProperty(dpy, info.info.x11.window, atom, atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints),
                  5);
  XFlush(dpy);
}

SDL_Surface* IconSurface(const platform::Surface& icon) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, icon.width(), icon.height(), 32, SDL_PIXELFORMAT_ABGR8888);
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

class Presenter {
 public:
  explicit Presenter(SDL_Window* window) {
    // A 640 x 480 picture a few times a second needs no GPU; software
    // rendering is lighter than a GL context, above all on software GL.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // or SDL puts GL under it again
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return;
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, kViewWidth, kViewHeight);
    if (texture_) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  }
  ~Presenter() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
  }
  bool ok() const { return texture_ != nullptr; }
  int frames() const { return frames_; }

  // Presents when the picture or the floating label changed, or when asked.
  void present(TForm1& form, bool force) {
    const platform::Label& l = form.Label1;
    uint64_t version = form.Image1.canvas.version();
    bool same = version == version_ && l.Visible == labelVisible_ && l.Left == labelLeft_ && l.Top == labelTop_;
    if (same && !force) return;
    version_ = version;
    labelVisible_ = l.Visible;
    labelLeft_ = l.Left;
    labelTop_ = l.Top;
    if (l.Visible) {
      ComposeView(form, view_);
      SDL_UpdateTexture(texture_, nullptr, view_.pixels(), kViewWidth * 4);
    } else {  // no label over it: the display surface goes up as it is
      const platform::Surface& d = form.Image1.canvas;
      SDL_UpdateTexture(texture_, nullptr, d.pixels(), d.width() * 4);
    }
    // The largest whole factor that fits the window's real pixels (HiDPI
    // included), centred on black: pixels stay crisp at any window size.
    int w = kViewWidth, h = kViewHeight;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    int k = FitScale(w, h);
    SDL_Rect dst{(w - kViewWidth * k) / 2, (h - kViewHeight * k) / 2, kViewWidth * k, kViewHeight * k};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
    ++frames_;
  }

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  platform::Surface view_{kViewWidth, kViewHeight};
  uint64_t version_ = ~uint64_t(0);
  bool labelVisible_ = false;
  int labelLeft_ = 0, labelTop_ = 0;
  int frames_ = 0;
};

}  // namespace

// With GORIMON_STATS set, the window host reports at exit how long the first
// frame took and each timer's tick count and mean period: a measuring aid.
struct Stats {
  bool on = SDL_getenv("GORIMON_STATS") != nullptr;
  Uint64 start = SDL_GetTicks64();
  int64_t firstFrameMs = -1;
  int ticks[4] = {};
  int64_t first[4] = {}, last[4] = {};
  void tick(int timer, int64_t t) {
    if (ticks[timer]++ == 0) first[timer] = t;
    last[timer] = t;
  }
  void report(int frames) const {
    if (!on) return;
    std::fprintf(stderr, "gorimon stats: first frame %lld ms, %d frames\n", static_cast<long long>(firstFrameMs),
                 frames);
    for (int i = 0; i < 4; ++i)
      if (ticks[i] > 1)
        std::fprintf(stderr, "gorimon stats: Timer%d %d ticks, mean period %.3f ms\n", i + 1, ticks[i],
                     double(last[i] - first[i]) / (ticks[i] - 1));
  }
};

int RunWindow(const WindowOptions& options) {
  Stats stats;
  // Xlib's default handler ends the process on any protocol error, even a
  // harmless one at shutdown (a wake-up sent to a window just destroyed).
  // Installed before SDL starts, so SDL chains to it and puts it back, not
  // the default, when it shuts down.
  XSetErrorHandler([](Display*, XErrorEvent* e) {
    std::fprintf(stderr, "gorimon: X error %d (request %d) ignored\n", e->error_code, e->request_code);
    return 0;
  });
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    Fail(std::string("no display: ") + SDL_GetError() + " (is DISPLAY set?)", false);
    return 1;
  }
  struct QuitSdl {
    ~QuitSdl() { SDL_Quit(); }
  } quitSdl;
  // Without a display SDL quietly picks an invisible driver: that is no
  // display to us, unless someone asked for it by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
      !(asked && !std::strcmp(asked, driver))) {
    Fail("no display found (is DISPLAY or WAYLAND_DISPLAY set?)", false);
    return 1;
  }

  // A gamepad is a comfort, not a need: without the subsystem, keys only.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0 && SDL_getenv("GORIMON_VIRTUAL_PAD"))
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);  // measuring aid: a pad with no hands

  std::unique_ptr<platform::Font> font;
  try {
    font = platform::OpenSystemFont();
  } catch (const std::exception& e) {
    Fail(e.what(), true);
    return 1;
  }

  {
    auto sound = std::make_unique<platform::SdlSound>();
    platform::KeyState keys;
    platform::Scheduler scheduler(4);
    SDL_DisplayMode mode;
    int screenW = 1024, screenH = 768;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      screenW = mode.w;
      screenH = mode.h;
    }
    const Uint64 start = SDL_GetTicks64();
    auto now = [start] { return static_cast<int64_t>(SDL_GetTicks64() - start); };
    scheduler.setNow(0);
    TForm1 form(platform::Services{*font, *sound, keys, scheduler, screenW, screenH});

    const int scale = options.scale;
    // The window goes where the centring put the form's outer corner (a
    // window manager places its frame there); a larger scale keeps the
    // same centre.
    const int shiftX = scale > 1 ? (form.Width - kViewWidth * scale) / 2 : 0;
    const int shiftY = scale > 1 ? (form.Height - kViewHeight * scale) / 2 : 0;
    SDL_Window* window =
        SDL_CreateWindow(form.Caption.c_str(), form.Left + shiftX, form.Top + shiftY, kViewWidth * scale,
                         kViewHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
      Fail(std::string("cannot open the window: ") + SDL_GetError(), true);
      return 1;
    }
    SDL_SetWindowMinimumSize(window, kViewWidth, kViewHeight);
    DropMaximiseButton(window);
    if (SDL_Surface* icon = IconSurface(LoadIcon(32))) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
    // The renderer may recreate the window, so it comes before the window
    // is shown: the window id stays the same from then on.
    auto presenter = std::make_unique<Presenter>(window);
    if (!presenter->ok()) {
      Fail(std::string("cannot draw into the window: ") + SDL_GetError(), true);
      presenter.reset();
      SDL_DestroyWindow(window);
      return 1;
    }
    if (options.fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window);
    SDL_StopTextInput();

    presenter->present(form, true);
    stats.firstFrameMs = static_cast<int64_t>(SDL_GetTicks64() - stats.start);

    PadInput pad;
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    bool fullscreen = options.fullscreen;
    bool running = true;
    bool force = false;
    auto typed = [&](int ch) {
      scheduler.setNow(now());
      form.Neryoku(static_cast<uint8_t>(ch));
    };
    auto handle = [&](const SDL_Event& ev) {
      switch (ev.type) {
        case SDL_QUIT: running = false; break;
        case SDL_WINDOWEVENT:
          switch (ev.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: form.Active = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
              form.Active = false;
              keys.releaseAll();  // keys released elsewhere never come back up here
              pad.reset();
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
          const SDL_Keysym& k = ev.key.keysym;
          bool down = ev.type == SDL_KEYDOWN;
          if (IsFullscreenToggle(k.scancode, k.mod)) {
            if (down && !ev.key.repeat) {
              fullscreen = !fullscreen;
              SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
              force = true;
            }
            break;
          }
          int vk = VirtualKeyOf(k.scancode);
          if (vk >= 0) keys.set(vk, down);
          int ch = TypedCharOf(k.scancode);
          if (down && ch >= 0) typed(ch);  // key repeat included
          break;
        }
        case SDL_CONTROLLERDEVICEADDED:
          if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which))
            pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
          break;
        case SDL_CONTROLLERDEVICEREMOVED: {
          auto it = pads.find(ev.cdevice.which);
          if (it != pads.end()) {
            SDL_GameControllerClose(it->second);
            pads.erase(it);
          }
          pad.reset();
          pad.apply(keys);
          break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
          int ch =
              pad.button(static_cast<SDL_GameControllerButton>(ev.cbutton.button), ev.type == SDL_CONTROLLERBUTTONDOWN);
          pad.apply(keys);
          if (ch >= 0) typed(ch);
          break;
        }
        case SDL_CONTROLLERAXISMOTION:
          pad.axis(static_cast<SDL_GameControllerAxis>(ev.caxis.axis), ev.caxis.value);
          pad.apply(keys);
          break;
        default: break;
      }
    };

    while (running) {
      int64_t t = now();
      scheduler.setNow(t);
      for (int timer; (timer = scheduler.runOneDue(t)) >= 0;) stats.tick(timer, now());
      presenter->present(form, force);
      force = false;
      // Sleep until the next tick or event. The wait is capped so that a
      // gamepad plugged in while nothing ticks is still noticed.
      std::optional<int64_t> due = scheduler.nextDue();
      int64_t wait = due ? std::max<int64_t>(0, *due - now()) : kIdleWaitMs;
      wait = std::min<int64_t>(wait, kIdleWaitMs);
      SDL_Event ev;
      if (SDL_NumJoysticks() > 0) {
        // SDL's own wait polls every millisecond while a joystick is
        // attached; a coarser poll of our own keeps the idle CPU low.
        bool got = SDL_PollEvent(&ev);
        if (!got) {
          SDL_Delay(static_cast<Uint32>(std::min<int64_t>(wait, kPadPollMs)));
          got = SDL_PollEvent(&ev);
        }
        if (got) {
          handle(ev);
          while (SDL_PollEvent(&ev)) handle(ev);
        }
      } else if (SDL_WaitEventTimeout(&ev, static_cast<int>(wait))) {
        handle(ev);
        while (SDL_PollEvent(&ev)) handle(ev);
      }
    }
    for (auto& [id, c] : pads) SDL_GameControllerClose(c);
    stats.report(presenter->frames());
    // Audio first: its thread may still wake the event loop through the
    // window. Then the renderer, then the window it draws into.
    sound.reset();
    presenter.reset();
    SDL_DestroyWindow(window);
  }
  return 0;
}

}  // namespace gorimon
