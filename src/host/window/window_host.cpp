#include "host/window/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "form/sheets.h"
#include "form/tform1.h"
#include "host/window/high_score_file.h"
#include "host/window/input.h"
#include "host/window/lost_window.h"
#include "host/window/placement.h"
#include "host/window/sdl_sound.h"
#include "host/window/signals.h"
#include "host/window/x11_props.h"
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

// Puts the display surface, and the floating label over it, into the
// window's own pixels, scaled by the largest whole factor that fits the
// window and centred on black. Only the tiles drawn on since the last frame
// are converted and sent to the X server: a tick that moves four faces sends
// four small pictures, not the whole window.
class Presenter {
 public:
  explicit Presenter(SDL_Window* window) : window_(window) {
    // The window's pixels in memory, sent by the X server's shared-memory
    // images: no renderer, no GPU, no GL context underneath.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window_))
      throw StartupError{std::string("cannot draw into the window: ") + SDL_GetError(), true};
  }
  int frames() const { return frames_; }

  // Presents what changed; with `force`, the whole window (exposed, resized).
  void present(TForm1& form, bool force) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    platform::Surface& canvas = form.Image1.canvas;
    const bool whole = force || target != target_ || target->w != targetW_ || target->h != targetH_;
    std::vector<SDL_Rect> dirty = whole ? std::vector<SDL_Rect>{{0, 0, kViewWidth, kViewHeight}} : Damage(canvas);
    canvas.clearDamage();
    const platform::Label& l = form.Label1;
    const SDL_Rect label = l.Visible ? LabelBox(form) : SDL_Rect{0, 0, 0, 0};
    if (label.x != label_.x || label.y != label_.y || label.w != label_.w || label.h != label_.h) {
      dirty.push_back(label_);  // where it was: the picture under it comes back
      dirty.push_back(label);
      label_ = label;
    } else if (l.Visible && Touches(dirty, label)) {
      dirty.push_back(label);  // drawn afresh over what changed under it
    }
    dirty.erase(std::remove_if(dirty.begin(), dirty.end(), [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }),
                dirty.end());
    if (dirty.empty()) return;

    for (const SDL_Rect& r : dirty)
      view_.blit(canvas, {r.x, r.y, r.x + r.w, r.y + r.h}, {r.x, r.y, r.x + r.w, r.y + r.h}, platform::Rop::Copy);
    if (l.Visible) form.font().drawPixels(view_, l.Left, l.Top, l.PixelHeight, true, l.TextColour, l.Caption);

    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
      target_ = nullptr;  // all of it next time
      return;
    }
    const int k = FitScale(target->w, target->h);
    const int left = (target->w - kViewWidth * k) / 2, top = (target->h - kViewHeight * k) / 2;
    if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    std::vector<SDL_Rect> sent;
    for (const SDL_Rect& r : dirty) {
      const SDL_Rect changed = Copy(target, r, k, left, top);
      if (changed.w > 0) sent.push_back(changed);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (whole)
      SDL_UpdateWindowSurface(window_);
    else if (!sent.empty())
      SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
    target_ = target;
    targetW_ = target->w;
    targetH_ = target->h;
    ++frames_;
  }

 private:
  // The damaged tiles of the shown part of the surface, as rectangles: a run
  // of tiles in a tile row, grown down while the rows below repeat it.
  static std::vector<SDL_Rect> Damage(const platform::Surface& canvas) {
    constexpr int t = platform::Surface::kTileSize;
    const std::vector<uint64_t>& rows = canvas.damage();
    std::vector<SDL_Rect> rects;
    std::vector<size_t> open, reaching;  // rectangles down to the row above, and to this one
    for (int row = 0; row < int(rows.size()) && row * t < kViewHeight; ++row) {
      const uint64_t bits = rows[static_cast<size_t>(row)];
      const int y0 = row * t, y1 = std::min(y0 + t, kViewHeight);
      for (int c = 0; c < 64;) {
        if (!(bits >> c & 1)) {
          ++c;
          continue;
        }
        int end = c;
        while (end < 64 && (bits >> end & 1)) ++end;
        const int x0 = c * t, x1 = std::min(end == 64 ? canvas.width() : end * t, kViewWidth);
        c = end;
        if (x0 >= x1) continue;
        auto above =
            std::find_if(open.begin(), open.end(), [&](size_t i) { return rects[i].x == x0 && rects[i].w == x1 - x0; });
        if (above != open.end()) {
          rects[*above].h += y1 - y0;
          reaching.push_back(*above);
        } else {
          reaching.push_back(rects.size());
          rects.push_back({x0, y0, x1 - x0, y1 - y0});
        }
      }
      open.swap(reaching);
      reaching.clear();
    }
    return rects;
  }

  // The label's cell box, with room for ink that leans out of it.
  static SDL_Rect LabelBox(TForm1& form) {
    const platform::Label& l = form.Label1;
    const int margin = l.PixelHeight / 4 + 2;
    const int w = form.font().measurePixels(l.PixelHeight, true, l.Caption);
    const int h = form.font().lineHeight(l.PixelHeight);
    return Clip({l.Left - margin, l.Top - margin, w + 2 * margin, h + 2 * margin});
  }
  static SDL_Rect Clip(SDL_Rect r) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, kViewWidth), y1 = std::min(r.y + r.h, kViewHeight);
    return x0 < x1 && y0 < y1 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
  }
  static bool Touches(const std::vector<SDL_Rect>& rects, const SDL_Rect& r) {
    return std::any_of(rects.begin(), rects.end(), [&](const SDL_Rect& d) { return SDL_HasIntersection(&d, &r); });
  }

  // One rectangle of the view into the window's pixels, each pixel a k x k
  // block, colours from 0x00BBGGRR to the window's format, cut to the
  // window (a window smaller than the picture shows its middle). Returns the
  // window's rectangle that changed, maybe empty.
  SDL_Rect Copy(SDL_Surface* target, const SDL_Rect& r, int k, int left, int top) {
    SDL_Rect whole{left + r.x * k, top + r.y * k, r.w * k, r.h * k}, bounds{0, 0, target->w, target->h}, out;
    if (!SDL_IntersectRect(&whole, &bounds, &out)) return {0, 0, 0, 0};
    const Uint32 format = target->format->format;
    const int bytes = target->format->BytesPerPixel;
    line_.resize(static_cast<size_t>(r.w) * k);
    for (int y = r.y; y < r.y + r.h; ++y) {
      const platform::Colour* src = view_.pixels() + static_cast<size_t>(y) * kViewWidth + r.x;
      for (int x = 0; x < r.w; ++x) {
        const platform::Colour c = src[x];
        Uint32 p;
        if (format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888)
          p = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        else if (format == SDL_PIXELFORMAT_XBGR8888 || format == SDL_PIXELFORMAT_ABGR8888)
          p = 0xFF000000u | c;
        else
          p = SDL_MapRGB(target->format, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        for (int i = 0; i < k; ++i) line_[static_cast<size_t>(x * k + i)] = p;
      }
      const size_t skip = static_cast<size_t>(out.x - whole.x), count = static_cast<size_t>(out.w);
      for (int i = 0; i < k; ++i) {
        const int row = top + y * k + i;
        if (row < out.y || row >= out.y + out.h) continue;
        Uint8* dst = static_cast<Uint8*>(target->pixels) + static_cast<size_t>(row) * target->pitch +
                     static_cast<size_t>(out.x) * bytes;
        if (bytes == 4) {
          std::memcpy(dst, line_.data() + skip, count * 4);
        } else {  // the pixel value's low-order bytes, in memory order
          const int from = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 4 - bytes : 0;
          for (size_t x = 0; x < count; ++x)
            std::memcpy(dst + x * bytes, reinterpret_cast<const Uint8*>(&line_[skip + x]) + from,
                        static_cast<size_t>(bytes));
        }
      }
    }
    return out;
  }

  SDL_Window* window_;
  SDL_Surface* target_ = nullptr;  // the window's pixels as last presented
  int targetW_ = 0, targetH_ = 0;
  platform::Surface view_{kViewWidth, kViewHeight};  // the picture shown: display surface and label
  SDL_Rect label_{0, 0, 0, 0};                       // where the label was drawn, or empty
  std::vector<Uint32> line_;
  int frames_ = 0;
};

// With GORIMON_STATS set, the window host reports at exit how long the first
// frame took (and, on the wall clock, when it went up, so a script that
// noted the launch can tell the time from launch) and each timer's tick
// count and mean period: a measuring aid.
struct Stats {
  bool on = SDL_getenv("GORIMON_STATS") != nullptr;
  Uint64 start = SDL_GetTicks64();
  int64_t firstFrameMs = -1;
  double firstFrameWallClock = 0;  // seconds since the epoch
  int ticks[4] = {};
  int64_t first[4] = {}, last[4] = {};
  void firstFrame() {
    firstFrameMs = static_cast<int64_t>(SDL_GetTicks64() - start);
    firstFrameWallClock = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  void tick(int timer, int64_t t) {
    if (ticks[timer]++ == 0) first[timer] = t;
    last[timer] = t;
  }
  void report(int frames) const {
    if (!on) return;
    std::fprintf(stderr, "gorimon stats: first frame %lld ms after start, at %.6f s on the wall clock, %d frames\n",
                 static_cast<long long>(firstFrameMs), firstFrameWallClock, frames);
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
    // SDL opens an X input method, which starts by reading the locale's
    // whole table of compose sequences (thousands of lines: a good share of
    // the time to the first frame). The game takes keys, never composed
    // text, so the table is nothing, unless the user named one.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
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
    stats_.firstFrame();
    // A gamepad is a comfort, not a need (without the subsystem, keys only),
    // and looking for one takes a few milliseconds: after the first picture.
    // Pads already plugged in arrive as events.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0 && SDL_getenv("GORIMON_VIRTUAL_PAD"))
      SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);  // measuring aid: a pad with no hands
    // The sound device last, once no other part of SDL is starting: the
    // title's cue waits for it.
    sound_->startOpening([] { std::fprintf(stderr, "gorimon: no sound device found: the game runs silent\n"); });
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
    // The window's own pixels are set up before it is shown.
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
    std::unique_ptr<platform::Font> font, latin;
    try {
      font = platform::OpenSystemFont();
      if (language == Language::English) latin = platform::OpenSystemFont(platform::Script::Latin);
    } catch (const platform::FontError& e) {
      throw StartupError{e.what(), true};
    }
    return WindowHost(options, language, *font, latin.get(), stats, signals).run();
  } catch (const StartupError& e) {
    Fail(e.message, e.haveDisplay);
    return 1;
  }
}

}  // namespace gorimon
