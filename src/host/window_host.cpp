#include "host/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "form/tform1.h"
#include "form/view.h"
#include "gfx/sheets.h"
#include "host/high_score.h"
#include "host/input.h"
#include "host/lost_window.h"
#include "host/placement.h"
#include "host/sdl_sound.h"
#include "host/x11_props.h"
#include "host/signals.h"
#include "platform/freetype/freetype_face.h"

namespace gorimon {

namespace {

constexpr int64_t kIdleWaitMs = 500;
constexpr int64_t kPadPollMs = 8;

// Every SDL handle has one owner, so every way out releases it.
template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* p) const {
    Release(p);
  }
};
using WindowPtr = std::unique_ptr<SDL_Window, Releaser<SDL_DestroyWindow>>;
using RendererPtr = std::unique_ptr<SDL_Renderer, Releaser<SDL_DestroyRenderer>>;
using TexturePtr = std::unique_ptr<SDL_Texture, Releaser<SDL_DestroyTexture>>;
using SurfacePtr = std::unique_ptr<SDL_Surface, Releaser<SDL_FreeSurface>>;
using ControllerPtr = std::unique_ptr<SDL_GameController, Releaser<SDL_GameControllerClose>>;

// A failure before the game can run: the message, and whether a display
// exists to show it on.
struct StartupError {
  std::string message;
  bool haveDisplay;
};

void Fail(const std::string& message, bool haveDisplay) {
  std::fprintf(stderr, "gorimon: %s\n", message.c_str());
  if (haveDisplay) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kCaptionUtf8, message.c_str(), nullptr);
}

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

class Presenter {
 public:
  explicit Presenter(SDL_Window* window) {
    // A 640 x 480 picture a few times a second needs no GPU; software
    // rendering is lighter than a GL context, above all on software GL.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // or SDL puts GL under it again
    renderer_.reset(SDL_CreateRenderer(window, -1, 0));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
    if (renderer_)
      texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING,
                                       kViewWidth, kViewHeight));
    if (!texture_) throw StartupError{std::string("cannot draw into the window: ") + SDL_GetError(), true};
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
  }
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
      SDL_UpdateTexture(texture_.get(), nullptr, view_.pixels(), kViewWidth * 4);
    } else {  // no label over it: the display surface goes up as it is
      const platform::Surface& d = form.Image1.canvas;
      SDL_UpdateTexture(texture_.get(), nullptr, d.pixels(), d.width() * 4);
    }
    // The largest whole factor that fits the window's real pixels (HiDPI
    // included), centred on black: pixels stay crisp at any window size.
    int w = kViewWidth, h = kViewHeight;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    int k = FitScale(w, h);
    SDL_Rect dst{(w - kViewWidth * k) / 2, (h - kViewHeight * k) / 2, kViewWidth * k, kViewHeight * k};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
    SDL_RenderPresent(renderer_.get());
    ++frames_;
  }

 private:
  // The texture goes before the renderer that made it.
  RendererPtr renderer_;
  TexturePtr texture_;
  platform::Surface view_{kViewWidth, kViewHeight};
  uint64_t version_ = ~uint64_t(0);
  bool labelVisible_ = false;
  int labelLeft_ = 0, labelTop_ = 0;
  int frames_ = 0;
};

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

// SDL itself, from SDL_Init to SDL_Quit, with a real display or none.
class SdlVideo {
 public:
  SdlVideo() {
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
    // A gamepad is a comfort, not a need: without the subsystem, keys only.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0 && SDL_getenv("GORIMON_VIRTUAL_PAD"))
      SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);  // measuring aid: a pad with no hands
  }
  ~SdlVideo() { SDL_Quit(); }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

// The game in its window: what it owns, and the loop that feeds it events
// and real time. Members go in reverse order: the pads, the game, then
// the sound (its thread may still wake the event loop through the window),
// the renderer, and the window last.
class WindowHost {
 public:
  WindowHost(const WindowOptions& options, Language language, platform::Font& font, platform::Font* latinFont,
             Stats& stats, QuitSignals& signals)
      : stats_(stats),
        signals_(signals),
        sound_(std::make_unique<platform::SdlSound>()),
        fullscreen_(options.fullscreen) {
    if (!sound_->hasDevice()) std::fprintf(stderr, "gorimon: no sound device found: the game runs silent\n");
    SDL_DisplayMode mode;
    int screenW = 1024, screenH = 768;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      screenW = mode.w;
      screenH = mode.h;
    }
    start_ = SDL_GetTicks64();
    scheduler_.setNow(0);
    if (options.keepHighScore) {
      highScore_.emplace(HighScoreFile::DefaultPath(), std::cerr);
      keeper_.emplace(*highScore_);
    }
    form_ = std::make_unique<TForm1>(platform::Services{font, *sound_, keys_, scheduler_, screenW, screenH, latinFont},
                                     language, highScore_ ? highScore_->load() : 0);
    SDL_Rect usable{0, 0, screenW, screenH};
    SDL_GetDisplayUsableBounds(0, &usable);
    openWindow(options.scale, {usable.x, usable.y, usable.w, usable.h});
  }

  ~WindowHost() {
    if (lostWindow_) lostWindow_->beforeRelease();
  }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The exit status: 0 when the window is closed or a signal asks, 1 when
  // another program destroyed the window.
  int run() {
    presenter_->present(*form_, true);
    stats_.firstFrameMs = static_cast<int64_t>(SDL_GetTicks64() - stats_.start);
    signals_.setWake([] {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    while (running_ && !signals_.requested() && !lostWindow_->lost()) {
      runDueTicks();
      presenter_->present(*form_, force_);
      force_ = false;
      if (keeper_) keeper_->update(form_->GameEnded(), form_->highScore);
      waitForEvents();
    }
    signals_.setWake({});
    if (keeper_) keeper_->exiting(form_->highScore);
    stats_.report(presenter_->frames());
    if (signals_.requested() || !lostWindow_->lost()) return 0;
    std::fprintf(stderr, "gorimon: the window was destroyed by another program\n");
    return 1;
  }

 private:
  int64_t now() const { return static_cast<int64_t>(SDL_GetTicks64() - start_); }

  void openWindow(int scale, const Area& usable) {
    // The window goes where the centring put the form's outer corner (a
    // window manager places its frame there); a larger scale keeps the
    // same centre, and one too large for the screen shrinks.
    const TForm1& f = *form_;
    const Placement p = PlaceWindow(scale, {f.Left, f.Top, f.Width, f.Height}, usable);
    if (p.scale < scale)
      std::fprintf(stderr, "gorimon: --scale %d does not fit the screen (%d x %d usable): opening at scale %d\n", scale,
                   usable.w, usable.h, p.scale);
    window_.reset(SDL_CreateWindow(f.Caption.c_str(), p.window.x, p.window.y, p.window.w, p.window.h,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) throw StartupError{std::string("cannot open the window: ") + SDL_GetError(), true};
    SDL_SetWindowMinimumSize(window_.get(), kViewWidth, kViewHeight);
    DropMaximiseButton(window_.get());
    SetLegacyTitle(window_.get(), f.Caption.c_str());
    if (SurfacePtr icon = IconSurface(LoadIcon(32))) SDL_SetWindowIcon(window_.get(), icon.get());
    // The renderer may recreate the window, so it comes before the window
    // is shown: the window id stays the same from then on.
    presenter_ = std::make_unique<Presenter>(window_.get());
    lostWindow_.emplace(window_.get());
    if (fullscreen_) SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window_.get());
    SDL_StopTextInput();
  }

  void runDueTicks() {
    int64_t t = now();
    scheduler_.setNow(t);
    for (int timer; (timer = scheduler_.runOneDue(t)) >= 0;) stats_.tick(timer, now());
  }

  // Sleeps until the next tick or event, then handles every waiting event.
  // The wait is capped so that a gamepad plugged in while nothing ticks is
  // still noticed.
  void waitForEvents() {
    std::optional<int64_t> due = scheduler_.nextDue();
    int64_t wait = due ? std::max<int64_t>(0, *due - now()) : kIdleWaitMs;
    wait = std::min<int64_t>(wait, kIdleWaitMs);
    SDL_Event ev;
    bool got;
    if (SDL_NumJoysticks() > 0) {
      // SDL's own wait polls every millisecond while a joystick is
      // attached; a coarser poll of our own keeps the idle CPU low.
      got = SDL_PollEvent(&ev);
      if (!got) {
        SDL_Delay(static_cast<Uint32>(std::min<int64_t>(wait, kPadPollMs)));
        got = SDL_PollEvent(&ev);
      }
    } else {
      got = SDL_WaitEventTimeout(&ev, static_cast<int>(wait));
    }
    if (!got) return;
    handleEvent(ev);
    while (SDL_PollEvent(&ev)) handleEvent(ev);
  }

  void typed(int ch) {
    scheduler_.setNow(now());
    form_->Neryoku(static_cast<uint8_t>(ch));
  }

  void handleEvent(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT: running_ = false; break;
      case SDL_WINDOWEVENT: handleWindowEvent(ev.window.event); break;
      case SDL_SYSWMEVENT: lostWindow_->see(ev); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: handleKey(ev.key); break;
      case SDL_CONTROLLERDEVICEADDED:
        if (ControllerPtr c{SDL_GameControllerOpen(ev.cdevice.which)}) {
          SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c.get()));
          pads_[id] = std::move(c);
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        pads_.erase(ev.cdevice.which);
        pad_.reset();
        pad_.apply(keys_);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        int ch =
            pad_.button(static_cast<SDL_GameControllerButton>(ev.cbutton.button), ev.type == SDL_CONTROLLERBUTTONDOWN);
        pad_.apply(keys_);
        if (ch >= 0) typed(ch);
        break;
      }
      case SDL_CONTROLLERAXISMOTION:
        pad_.axis(static_cast<SDL_GameControllerAxis>(ev.caxis.axis), ev.caxis.value);
        pad_.apply(keys_);
        break;
      default: break;
    }
  }

  void handleWindowEvent(Uint8 event) {
    switch (event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED: form_->Active = true; break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        form_->Active = false;
        keys_.releaseAll();  // keys released elsewhere never come back up here
        pad_.reset();
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED: force_ = true; break;
      case SDL_WINDOWEVENT_CLOSE: running_ = false; break;
      default: break;
    }
  }

  void handleKey(const SDL_KeyboardEvent& key) {
    const SDL_Keysym& k = key.keysym;
    bool down = key.type == SDL_KEYDOWN;
    if (IsFullscreenToggle(k.scancode, k.mod)) {
      if (down && !key.repeat) {
        fullscreen_ = !fullscreen_;
        SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        force_ = true;
      }
      return;
    }
    int vk = VirtualKeyOf(k.scancode);
    if (vk >= 0) keys_.set(vk, down);
    int ch = TypedCharOf(k.scancode);
    if (down && ch >= 0) typed(ch);  // key repeat included
  }

  Stats& stats_;
  QuitSignals& signals_;
  WindowPtr window_;
  std::optional<LostWindow> lostWindow_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<platform::SdlSound> sound_;
  platform::KeyState keys_;
  platform::Scheduler scheduler_{4};
  std::unique_ptr<TForm1> form_;
  std::map<SDL_JoystickID, ControllerPtr> pads_;
  PadInput pad_;
  std::optional<HighScoreFile> highScore_;
  std::optional<HighScoreKeeper> keeper_;
  Uint64 start_ = 0;
  bool fullscreen_;
  bool running_ = true;
  bool force_ = false;
};

}  // namespace

int RunWindow(const WindowOptions& options, Language language) {
  QuitSignals signals;  // first: a signal during start-up counts too
  Stats stats;
  try {
    SdlVideo video;
    std::unique_ptr<platform::Font> font, latinFont;
    try {
      font = platform::OpenSystemFont();
      if (language == Language::English) latinFont = platform::OpenSystemFont(platform::Script::Latin);
    } catch (const platform::FontError& e) {
      throw StartupError{e.what(), true};
    }
    return WindowHost(options, language, *font, latinFont.get(), stats, signals).run();
  } catch (const StartupError& e) {
    Fail(e.message, e.haveDisplay);
    return 1;
  }
}

}  // namespace gorimon
