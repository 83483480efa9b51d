// One game on the game's own clock: the form, its four timers and its keys,
// with every input delivered at an instant of that clock and every handler
// followed by a trace line. Replay mode moves the clock as fast as it can;
// the window and the page move it with real time (host/live_clock.h). Either
// way the same inputs at the same instants give the same game.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>

#include "form/tform1.h"
#include "host/script.h"
#include "host/trace.h"

namespace gorimon {

// Where the game runs: the screen it is centred on, the best score of
// earlier runs (replay mode always starts from 0).
struct SessionPlace {
  int screenWidth = 1024, screenHeight = 768;
  int savedHighScore = 0;
};

class GameSession {
 public:
  GameSession(platform::Font& font, platform::Sound& sound, std::ostream* trace, Language language = Language::Japanese,
              platform::Font* latinFont = nullptr, SessionPlace place = {});
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  TForm1& form() { return *form_; }
  platform::KeyState& keys() { return keys_; }
  platform::Scheduler& scheduler() { return scheduler_; }
  int64_t now() const { return scheduler_.now(); }

  // Runs every tick due before t, then sets the clock to t.
  void advanceTo(int64_t t);
  // Runs every tick due up to and including t.
  void runThrough(int64_t t);
  // Runs the one tick due earliest, at its due time; -1 when no timer runs.
  int runNextDue();
  // The interval of the timer due earliest, or nullopt when none runs.
  std::optional<int> nextDueInterval() const;

  // An input line at the clock's time now (shots are the host's).
  void deliver(const ScriptLine& line);
  void key(uint8_t code);
  void setFocus(bool on) { form_->Active = on; }

  // The picture the window shows now.
  platform::Surface view();
  void writeTrace(const char* ev);
  // Called after every handler run (tick or key), after the trace line.
  std::function<void(const char* ev)> afterHandler;

 private:
  platform::Scheduler scheduler_{4};
  platform::KeyState keys_;
  std::ostream* trace_;
  TraceFormatter formatter_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace gorimon
