#include "host/window/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "form/sheets.h"
#include "form/tform1.h"
#include "host/live_clock.h"
#include "host/out_file.h"
#include "host/recorder.h"
#include "host/session.h"
#include "host/view_update.h"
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
    const bool whole = force || target != target_ || target->w != targetW_ || target->h != targetH_;
    const std::vector<platform::Rect>& dirty = view_.update(form, whole);
    if (dirty.empty()) return;

    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
      target_ = nullptr;  // all of it next time
      return;
    }
    const int k = FitScale(target->w, target->h);
    const int left = (target->w - kViewWidth * k) / 2, top = (target->h - kViewHeight * k) / 2;
    if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    std::vector<SDL_Rect> sent;
    for (const platform::Rect& r : dirty) {
      const SDL_Rect changed = Copy(target, {r.left, r.top, r.right - r.left, r.bottom - r.top}, k, left, top);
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
      const platform::Colour* src = view_.view().pixels() + static_cast<size_t>(y) * kViewWidth + r.x;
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
  ViewUpdate view_;  // the picture shown: display surface and label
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

// What a window run writes as it goes: the recording of its inputs and its
// trace. A write that fails costs only that output, with one warning.
class LiveOutputs {
 public:
  // The files named, opened before the window: 0, or the exit status (and
  // the message written) when the run cannot go on.
  int open(const Options& options) {
    recordShown_ = options.record == "-" ? "(standard output)" : options.record;
    traceShown_ = options.trace == "-" ? "(standard output)" : options.trace;
    if (!options.record.empty() && !record_.open(options.record))
      return Fail("cannot write the recording " + recordShown_), 1;
    if (!options.trace.empty() && !trace_.open(options.trace)) return Fail("cannot write the trace " + traceShown_), 1;
    if (record_.id() && record_.id() == trace_.id()) {
      std::fprintf(stderr, "gorimon: the trace %s is also the recording: one would overwrite the other\n",
                   traceShown_.c_str());
      record_.abandon();
      trace_.abandon();
      return 2;
    }
    if (OutputsAreKeptFiles({{&record_, "the recording " + recordShown_}, {&trace_, "the trace " + traceShown_}}))
      return 2;
    if (!record_.start()) return Fail("cannot write the recording " + recordShown_), 1;
    if (!trace_.start()) return Fail("cannot write the trace " + traceShown_), 1;
    if (trace_.isOpen()) {
      traceBuf_ = std::make_unique<FdOutBuf>(trace_.fd());
      traceStream_ = std::make_unique<std::ostream>(traceBuf_.get());
    }
    return 0;
  }
  std::ostream* trace() { return traceStream_.get(); }

  // Writes what is new in the recording, and the trace's buffer.
  void flush(Recorder& recorder) {
    if (record_.isOpen() && !recordFailed_) {
      for (std::string_view text = recorder.unwritten(); !text.empty();) {
        ssize_t n = write(record_.fd(), text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          recordFailed_ = true;
          std::fprintf(stderr, "gorimon: cannot write the recording %s: %s; the game goes on without it\n",
                       recordShown_.c_str(), std::strerror(errno));
          break;
        }
        text.remove_prefix(static_cast<size_t>(n));
      }
    }
    recorder.written();
    if (traceStream_ && !traceFailed_) {
      traceStream_->flush();
      if (traceStream_->bad()) {
        traceFailed_ = true;
        std::fprintf(stderr, "gorimon: cannot write the trace %s: %s; the game goes on without it\n",
                     traceShown_.c_str(), std::strerror(traceBuf_->error()));
      }
    }
  }

 private:
  static int Fail(const std::string& what) {
    std::fprintf(stderr, "gorimon: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
  }

  OutputFile record_, trace_;
  std::string recordShown_, traceShown_;
  std::unique_ptr<FdOutBuf> traceBuf_;
  std::unique_ptr<std::ostream> traceStream_;
  bool recordFailed_ = false, traceFailed_ = false;
};

// The game in its window: what it owns, and the loop that feeds it events
// and real time. The game runs on a live clock (host/live_clock.h), so what
// it received, recorded, replays to the same game. Watching a recording
// feeds the game the recording's lines instead of the player's input.
// Members go in reverse order: the game, then the sound (its thread may
// still wake the event loop through the window), and the window last.
class WindowHost {
 public:
  WindowHost(const Options& options, platform::Font& font, platform::Font* latinFont, Stats& stats,
             QuitSignals& signals, LiveOutputs& outputs, NextScriptLine watched)
      : stats_(stats),
        signals_(signals),
        outputs_(outputs),
        sound_(std::make_unique<platform::SdlSound>()),
        language_(options.language),
        watched_(std::move(watched)),
        watching_(options.mode == Options::Watch),
        fullscreen_(options.window.fullscreen) {
    SDL_DisplayMode mode;
    int screenW = 1024, screenH = 768;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      screenW = mode.w;
      screenH = mode.h;
    }
    // A watched game is someone's recording: it neither reads nor touches
    // the player's high score, and starts from 0 as a replay does.
    if (options.window.keepHighScore && !watching_) {
      highScore_.emplace(HighScoreFile::DefaultPath(), std::cerr);
      keeper_.emplace(*highScore_);
      highScore_->keepBestWith(kBestGameName, [this] { return recorder_->endedAt(clock_->until()); });
    }
    const int saved = highScore_ ? highScore_->load() : 0;
    recorder_.emplace(RecordingHeader(saved));
    start_ = SDL_GetTicks64();
    session_ = std::make_unique<GameSession>(font, *sound_, outputs_.trace(), language_, latinFont,
                                             SessionPlace{screenW, screenH, saved});
    clock_ = std::make_unique<LiveClock>(*session_);
    session_->afterHandler = [this](const char* ev) {
      if (ev[0] == 'T') stats_.tick(ev[5] - '1', static_cast<int64_t>(SDL_GetTicks64() - start_));
    };
    SDL_Rect usable{0, 0, screenW, screenH};
    SDL_GetDisplayUsableBounds(0, &usable);
    openWindow(options.window.scale, {usable.x, usable.y, usable.w, usable.h});
    // A display that goes away mid-game still gets the score saved.
    SetDisplayLostHandler([this] { finish(); });
  }

  ~WindowHost() {
    SetDisplayLostHandler({});
    if (lostWindow_) lostWindow_->beforeRelease();
  }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The exit status: 0 when the window is closed or a signal asks, 1 when
  // another program destroyed the window.
  int run() {
    presenter_->present(form(), true);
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
      if (watching_)
        feedRecording();
      else
        clock_->runDue(realNow());
      presenter_->present(form(), force_);
      force_ = false;
      afterRound();
      waitForEvents();
    }
    signals_.setWake({});
    finish();
    stats_.report(presenter_->frames());
    if (signals_.requested() || !lostWindow_->lost()) return 0;
    std::fprintf(stderr, "gorimon: the window was destroyed by another program\n");
    return 1;
  }

 private:
  TForm1& form() { return session_->form(); }
  int64_t realNow() const { return static_cast<int64_t>(SDL_GetTicks64() - start_); }

  static std::string RecordingHeader(int savedHighScore) {
    char when[64] = "";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* local = std::localtime(&now)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", local);
    return std::string("# gorimon: a game played in the window, ") + when + "\n" + "# it began with a high score of " +
           std::to_string(savedHighScore) + " (a replay begins with 0)\n";
  }

  void openWindow(int scale, const Area& usable) {
    // The window goes where the centring put the form's outer corner (a
    // window manager places its frame there); a larger scale keeps the
    // same centre, and one too large for the screen shrinks.
    const TForm1& f = form();
    const Placement p = PlaceWindow(scale, {f.Left, f.Top, f.Width, f.Height}, usable);
    if (p.scale < scale)
      std::fprintf(stderr, "gorimon: --scale %d does not fit the screen (%d x %d usable): opening at scale %d\n", scale,
                   usable.w, usable.h, p.scale);
    window_.reset(SDL_CreateWindow(f.Caption.c_str(), p.window.x, p.window.y, p.window.w, p.window.h,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) throw StartupError{std::string("cannot open the window: ") + SDL_GetError(), true};
    SDL_SetWindowMinimumSize(window_.get(), kViewWidth, kViewHeight);
    DropMaximiseButton(window_.get());
    setTitle();
    if (SurfacePtr icon = IconSurface(LoadIcon(32))) SDL_SetWindowIcon(window_.get(), icon.get());
    // The window's own pixels are set up before it is shown.
    presenter_ = std::make_unique<Presenter>(window_.get());
    lostWindow_.emplace(window_.get());
    if (fullscreen_) SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window_.get());
    SDL_StopTextInput();
  }

  void setTitle() {
    std::string title = form().Caption;
    if (watching_) {
      const WatchTitles& w = kWatchTitles[static_cast<size_t>(language_)];
      title += watchEnded_ ? w.ended : clock_->standing() ? w.paused : w.watching;
    }
    SDL_SetWindowTitle(window_.get(), title.c_str());
    SetLegacyTitle(window_.get(), title.c_str());
  }

  // Watching: the recording's lines at their own instants, the ticks
  // between them as real time goes; nothing more once it has ended.
  void feedRecording() {
    while (!watchEnded_ && !clock_->standing()) {
      const ScriptLine line = watched_.front();
      const int64_t real = realNow();
      if (clock_->at(real) < line.t) {
        clock_->runDue(real, line.t);
        return;
      }
      clock_->inputAt(line.t, real);
      watched_.pop();
      if (line.verb == ScriptLine::End) {
        watchEnded_ = true;
        setTitle();
      } else if (line.verb != ScriptLine::Shot) {  // a watched recording writes no file
        session_->deliver(line);
      }
    }
  }

  // After each round of ticks and events: the high score as a game ends
  // (and its recording, when it is the best), the outputs once a second,
  // at every pause and as a game ends.
  void afterRound() {
    const TForm1& f = form();
    const bool ended = f.GameEnded();
    if (keeper_) keeper_->update(ended, f.highScore);  // and the best game's recording with it
    const int64_t real = realNow();
    const bool paused = f.paused != 0;
    if (real - flushedAt_ >= 1000 || (paused && !wasPaused_) || (ended && !wasEnded_)) {
      outputs_.flush(*recorder_);
      flushedAt_ = real;
    }
    wasPaused_ = paused;
    wasEnded_ = ended;
  }

  // However the game ends: the high score saved, the recording ended and
  // kept, the outputs written. Once.
  void finish() {
    if (std::exchange(finished_, true)) return;
    if (keeper_) keeper_->exiting(form().highScore);
    if (!watching_) {
      recorder_->end(clock_->until());
      if (highScore_) highScore_->keep(kLastGameName, recorder_->text());
    }
    outputs_.flush(*recorder_);
  }

  // Sleeps until the next tick, recording line or event, then handles every
  // waiting event. The wait is capped so that a gamepad plugged in while
  // nothing ticks is still noticed, and the outputs are written each second.
  void waitForEvents() {
    const int64_t real = realNow();
    std::optional<int64_t> next;
    if (!clock_->standing()) {
      if (std::optional<int64_t> due = session_->scheduler().nextDue()) next = clock_->realAt(*due);
      if (watching_ && !watchEnded_) next = std::min(next.value_or(INT64_MAX), clock_->realAt(watched_.front().t));
    }
    int64_t wait = next ? std::clamp<int64_t>(*next - real, 0, kIdleWaitMs) : kIdleWaitMs;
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

  // An input reaches the game at an instant of its clock, after the ticks
  // due before it, and is recorded at that instant.
  int64_t inputInstant() { return clock_->input(realNow()); }
  void typed(int64_t t, int ch) {
    recorder_->typed(t, static_cast<uint8_t>(ch));
    session_->key(static_cast<uint8_t>(ch));
  }
  void sawInputs(int64_t t) { recorder_->look(t, session_->keys(), form().Active); }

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
      case SDL_CONTROLLERDEVICEREMOVED: {
        pads_.erase(ev.cdevice.which);
        if (watching_) break;
        const int64_t t = inputInstant();
        pad_.reset();
        pad_.apply(session_->keys());
        sawInputs(t);
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        if (watching_) break;
        const int64_t t = inputInstant();
        int ch =
            pad_.button(static_cast<SDL_GameControllerButton>(ev.cbutton.button), ev.type == SDL_CONTROLLERBUTTONDOWN);
        pad_.apply(session_->keys());
        sawInputs(t);
        if (ch >= 0) typed(t, ch);
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        if (watching_) break;
        const int64_t t = inputInstant();
        pad_.axis(static_cast<SDL_GameControllerAxis>(ev.caxis.axis), ev.caxis.value);
        pad_.apply(session_->keys());
        sawInputs(t);
        break;
      }
      default: break;
    }
  }

  void handleWindowEvent(Uint8 event) {
    switch (event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST: {
        if (watching_) break;  // the recording says when the game had the focus
        const bool on = event == SDL_WINDOWEVENT_FOCUS_GAINED;
        const int64_t t = inputInstant();
        form().Active = on;
        if (!on) {
          session_->keys().releaseAll();  // keys released elsewhere never come back up here
          pad_.reset();
        }
        sawInputs(t);
        break;
      }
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
    int ch = TypedCharOf(k.scancode);
    if (watching_) {  // the player's keys are not the recording's; Esc pauses the watching
      if (down && !key.repeat && ch == platform::kKeyEsc && !watchEnded_) {
        if (clock_->standing())
          clock_->resume(realNow());
        else
          clock_->stand(realNow());
        setTitle();
      }
      return;
    }
    if (int vk = VirtualKeyOf(k.scancode); vk >= 0) {
      const int64_t t = inputInstant();
      session_->keys().set(vk, down);
      sawInputs(t);
    }
    if (down && ch >= 0) typed(inputInstant(), ch);  // key repeat included
  }

  Stats& stats_;
  QuitSignals& signals_;
  LiveOutputs& outputs_;
  WindowPtr window_;
  std::optional<LostWindow> lostWindow_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<platform::SdlSound> sound_;
  std::optional<HighScoreFile> highScore_;
  std::optional<HighScoreKeeper> keeper_;
  std::optional<Recorder> recorder_;
  std::unique_ptr<GameSession> session_;
  std::unique_ptr<LiveClock> clock_;
  std::map<SDL_JoystickID, ControllerPtr> pads_;
  PadInput pad_;
  Language language_;
  ScriptLookahead watched_;
  bool watching_, watchEnded_ = false;
  Uint64 start_ = 0;
  int64_t flushedAt_ = 0;
  bool wasPaused_ = false, wasEnded_ = false;
  bool fullscreen_;
  bool running_ = true;
  bool force_ = false;
  bool finished_ = false;
};

// The recording to watch, checked before any window opens: false with the
// message written and the status set.
bool ReadWatched(const Options& options, ScriptFile* script, int* status) {
  std::string path = options.script;
  if (options.watchBest) {
    const std::string highScore = HighScoreFile::DefaultPath();
    path = highScore.empty() ? std::string() : highScore.substr(0, highScore.rfind('/') + 1) + kBestGameName;
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
      std::fprintf(stderr, "gorimon: no best game has been kept yet%s%s\n", path.empty() ? "" : " in ", path.c_str());
      *status = 1;
      return false;
    }
  }
  *status = script->open(path, std::cerr, options.watchBest ? ScriptFile::Origin::kKept : ScriptFile::Origin::kNamed);
  return *status == 0;
}

}  // namespace

int RunWindow(const Options& options) {
  QuitSignals signals;  // first: a signal during start-up counts too
  Stats stats;
  ScriptFile watched;
  int status = 0;
  if (options.mode == Options::Watch && !ReadWatched(options, &watched, &status)) return status;
  LiveOutputs outputs;
  if ((status = outputs.open(options)) != 0) return status;
  try {
    SdlVideo video;
    std::unique_ptr<platform::Font> font, latin;
    try {
      font = platform::OpenSystemFont();
      if (options.language == Language::English) latin = platform::OpenSystemFont(platform::Script::Latin);
    } catch (const platform::FontError& e) {
      throw StartupError{e.what(), true};
    }
    return WindowHost(options, *font, latin.get(), stats, signals, outputs,
                      options.mode == Options::Watch ? watched.lines(std::cerr) : NextScriptLine())
        .run();
  } catch (const StartupError& e) {
    Fail(e.message, e.haveDisplay);
    return 1;
  }
}

}  // namespace gorimon
