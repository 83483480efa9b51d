// The window's loop: it sleeps until the next tick, recording line or
// event, turns SDL's events into the live game's calls and presents what
// changed. What the game does with them is host/live_game.h's.
#include "host/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/live_game.h"
#include "host/window/fame_commands.h"
#include "host/window/high_score_file.h"
#include "host/window/input.h"
#include "host/window/lost_window.h"
#include "host/window/outputs.h"
#include "host/window/overlay_painter.h"
#include "host/window/presenter.h"
#include "host/window/sdl_sound.h"
#include "host/window/settings_file.h"
#include "host/window/signals.h"
#include "host/window/stuck_game.h"
#include "host/window/video.h"
#include "platform/freetype/freetype_face.h"

namespace gorimon {

namespace {

constexpr int64_t kIdleWaitMs = 500;
constexpr int64_t kPadPollMs = 8;

struct ControllerReleaser {
  void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};
using ControllerPtr = std::unique_ptr<SDL_GameController, ControllerReleaser>;

// The game in its window: what it owns, and the loop. Members go in
// reverse order: the game, then the sound (its thread may still wake the
// event loop through the window), and the window last.
class WindowHost {
 public:
  // `settingsFile`: where the settings are kept as they change (none:
  // --no-save).
  WindowHost(const Options& options, const Settings& settings, SettingsFile* settingsFile, platform::Font& font,
             platform::Font* latinFont, QuitSignals& signals, LiveOutputs& outputs, NextScriptLine watched,
             int64_t watchFrom, WindowProbe* probe)
      : probe_(probe),
        signals_(signals),
        settings_(settings),
        settingsFile_(settingsFile),
        painter_(font, latinFont, settings.language),
        fullscreen_(settings.fullscreen) {
    const Screen screen = MainScreen();
    // A watched game keeps nothing, but the game played after it does.
    if (options.window.keepHighScore) {
      highScore_.emplace(HighScoreFile::DefaultPath(), std::cerr);
      SetUpFame(*highScore_, PlayerName(options, settings));
      stuck_.emplace(HighScoreFile::DefaultPath());
    }
    sound_->setGain(settings.sound.gain());
    game_.emplace(LiveSetup{font, latinFont, *sound_, settings.language, screen.width, screen.height,
                            highScore_ ? &*highScore_ : nullptr, outputs.trace(), "the window", settings.sound});
    game_->onFlush = [&outputs](Recorder& recorder) { outputs.flush(recorder); };
    if (probe_) game_->afterHandler = [this](const char* ev) { probe_->handlerRan(ev); };
    game_->onSound = [this](SoundLevel level) {
      sound_->setGain(level.gain());
      settings_.sound = level;
      keepSettings();
    };
    // Esc after a recording ended: the window was opened to watch it.
    game_->onLeave = [this] { running_ = false; };
    start_ = SDL_GetTicks64();
    if (options.mode == Options::Watch)
      game_->watch(0, std::move(watched), watchFrom);
    else
      game_->play(0);
    const TForm1& f = game_->form();
    window_ = OpenGameWindow(f.Caption.c_str(), settings.scale, {f.Left, f.Top, f.Width, f.Height}, screen.usable);
    showTitle();
    // The window's own pixels are set up before it is shown.
    presenter_.emplace(window_.get());
    lostWindow_.emplace(window_.get());
    if (fullscreen_) SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window_.get());
    SDL_StopTextInput();
    // A display that goes away mid-game still gets the score saved.
    SetDisplayLostHandler([this] {
      if (stuck_) stuck_->ending();
      game_->finish();
    });
    // And a loop stuck in the window system when a signal comes.
    if (stuck_) signals_.setStuckSave(&*stuck_);
    keepSettings();  // what the command line chose, for the next run too
  }

  ~WindowHost() {
    signals_.setStuckSave(nullptr);
    SetDisplayLostHandler({});
    if (lostWindow_) lostWindow_->beforeRelease();
  }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The exit status: 0 when the window is closed or a signal asks, 1 when
  // another program destroyed the window.
  int run() {
    presenter_->present(game_->form(), true);
    game_->takeNewPicture();
    if (probe_) probe_->firstFrame();
    // A gamepad is a comfort, not a need (without the subsystem, keys only),
    // and looking for one takes a few milliseconds: after the first picture.
    // Pads already plugged in arrive as events.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0 && probe_) probe_->padsStarted();
    // The sound device last, once no other part of SDL is starting: the
    // title's cue waits for it.
    sound_->startOpening([] { std::fprintf(stderr, "gorimon: no sound device found: the game runs silent\n"); });
    signals_.setWake([] {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    while (running_ && !signals_.requested() && !lostWindow_->lost()) {
      game_->advance(realNow());
      if (stuck_) stuck_->publish(*game_);
      const bool overlayChanged = painter_.update(game_->overlay(realNow()), game_->form());
      presenter_->present(game_->form(), std::exchange(force_, false) || game_->takeNewPicture(),
                          painter_.patches(), overlayChanged);
      showTitle();
      waitForEvents();
    }
    signals_.setWake({});
    if (stuck_) stuck_->ending();
    game_->finish();
    if (probe_) probe_->done(presenter_->frames());
    if (signals_.requested() || !lostWindow_->lost()) return 0;
    std::fprintf(stderr, "gorimon: the window was destroyed by another program\n");
    return 1;
  }

 private:
  int64_t realNow() const { return static_cast<int64_t>(SDL_GetTicks64() - start_); }

  void keepSettings() {
    if (settingsFile_) settingsFile_->save(settings_);
  }

  void showTitle() {
    std::string title = game_->title();
    if (title == title_) return;
    title_ = std::move(title);
    SetTitle(window_.get(), title_);
  }

  // Sleeps until the next tick, recording line or event, then handles every
  // waiting event. The wait is capped so that a gamepad plugged in while
  // nothing ticks is still noticed, and the outputs are written each second.
  void waitForEvents() {
    const std::optional<int64_t> next = game_->nextDue();
    const int64_t wait = next ? std::clamp<int64_t>(*next - realNow(), 0, kIdleWaitMs) : kIdleWaitMs;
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

  void handleEvent(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT: running_ = false; break;
      case SDL_WINDOWEVENT: handleWindowEvent(ev.window.event); break;
      case SDL_SYSWMEVENT: lostWindow_->see(ev); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: handleKey(ev.key); break;
      case SDL_CONTROLLERDEVICEADDED:
        if (ControllerPtr c{SDL_GameControllerOpen(ev.cdevice.which)})
          pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c.get()))] = std::move(c);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        pads_.erase(ev.cdevice.which);
        padInput_.reset();
        padChanged();
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        padInput_.button(static_cast<SDL_GameControllerButton>(ev.cbutton.button),
                         ev.type == SDL_CONTROLLERBUTTONDOWN);
        padChanged();
        break;
      case SDL_CONTROLLERAXISMOTION:
        padInput_.axis(static_cast<SDL_GameControllerAxis>(ev.caxis.axis), ev.caxis.value);
        padChanged();
        break;
      default: break;
    }
  }

  void padChanged() { game_->pad(realNow(), padInput_.buttons(), padInput_.x(), padInput_.y()); }

  void handleWindowEvent(Uint8 event) {
    switch (event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST: {
        const bool on = event == SDL_WINDOWEVENT_FOCUS_GAINED;
        if (!on) padInput_.reset();  // buttons let go elsewhere never come back up here
        game_->focus(realNow(), on);
        break;
      }
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The picture's factor in a window of this size is the one to open
        // at next time; a fullscreen window's size is the screen's.
        if (!(SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN)) {
          int w = 0, h = 0;
          SDL_GetWindowSize(window_.get(), &w, &h);
          settings_.scale = FitScale(w, h);
          keepSettings();
        }
        force_ = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESTORED: force_ = true; break;
      case SDL_WINDOWEVENT_CLOSE: running_ = false; break;
      default: break;
    }
  }

  void handleKey(const SDL_KeyboardEvent& key) {
    const SDL_Keysym& k = key.keysym;
    const bool down = key.type == SDL_KEYDOWN;
    if (IsFullscreenToggle(k.scancode, k.mod)) {
      if (down && !key.repeat) {
        fullscreen_ = !fullscreen_;
        SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        force_ = true;
        settings_.fullscreen = fullscreen_;
        keepSettings();
      }
      return;
    }
    if (IsQuit(k)) {
      running_ = false;  // and the game is finished as at every other way out
      return;
    }
    const HeldKey held = HeldKeyOf(k.scancode);
    const int typed = TypedCharOf(k.scancode);
    if (held.vk < 0 && typed < 0) {
      if (const std::optional<LiveCommand> c = CommandOf(k); c && down && (!key.repeat || IsRepeating(*c)))
        game_->command(realNow(), *c);
      return;
    }
    game_->hold(realNow(), held.vk, down, held.alias);
    if (down) game_->type(realNow(), typed, key.repeat != 0);  // key repeat included
  }

  // The volume keys repeat as they are held; the rest act once a press.
  static bool IsRepeating(LiveCommand c) { return c == LiveCommand::Louder || c == LiveCommand::Quieter; }

  WindowProbe* probe_;
  QuitSignals& signals_;
  Settings settings_;
  SettingsFile* settingsFile_;
  OverlayPainter painter_;
  WindowPtr window_;
  std::optional<LostWindow> lostWindow_;
  std::optional<Presenter> presenter_;
  std::unique_ptr<platform::SdlSound> sound_ = std::make_unique<platform::SdlSound>();
  std::optional<HighScoreFile> highScore_;
  std::optional<StuckGame> stuck_;
  std::optional<LiveGame> game_;
  std::map<SDL_JoystickID, ControllerPtr> pads_;
  PadInput padInput_;
  Uint64 start_ = 0;
  std::string title_;
  bool fullscreen_;
  bool running_ = true;
  bool force_ = false;
};

}  // namespace

int RunWindow(const Options& options, WindowProbe* probe) {
  QuitSignals signals;  // first: a signal during start-up counts too
  // The settings kept, and what the command line says over them.
  SettingsFile settingsFile(SettingsFile::DefaultPath(), std::cerr);
  Settings settings = settingsFile.load();
  ScriptFile watched;
  int status = 0;
  int64_t watchFrom = 0;
  if (options.mode == Options::Watch && !ReadWatched(options, settings, &watched, &status, &watchFrom)) return status;
  LiveOutputs outputs;
  if ((status = outputs.open(options)) != 0) return status;
  try {
    SdlVideo video;
    if (options.given.language) settings.language = options.language;
    if (options.given.scale) settings.scale = options.window.scale;
    if (options.given.fullscreen) settings.fullscreen = true;
    std::unique_ptr<platform::Font> font, latin;
    try {
      font = platform::OpenSystemFont();
      if (settings.language == Language::English) latin = platform::OpenSystemFont(platform::Script::Latin);
    } catch (const platform::FontError& e) {
      throw StartupError{e.what(), true};
    }
    const int ended =
        WindowHost(options, settings, options.window.keepHighScore ? &settingsFile : nullptr, *font, latin.get(),
                   signals, outputs, options.mode == Options::Watch ? watched.lines(std::cerr) : NextScriptLine(),
                   watchFrom, probe)
            .run();
    outputs.finish(signals.requested() ? 0 : LiveOutputs::kDrainIdleMs);
    return ended;
  } catch (const StartupError& e) {
    ReportStartupError(e);
    return 1;
  }
}

}  // namespace gorimon
