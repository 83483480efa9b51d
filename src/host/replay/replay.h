// Replay mode: the real game on a virtual clock, driven by a script of
// typed keys, held keys, focus changes and screenshots, printing the state
// after every handler as JSON Lines.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "form/tform1.h"
#include "host/replay/trace.h"
#include "host/script.h"

namespace gorimon {

// One game on a virtual clock. Tests drive it directly.
class ReplaySession {
 public:
  ReplaySession(platform::Font& font, platform::Sound& sound, std::ostream* trace,
                Language language = Language::Japanese, platform::Font* latinFont = nullptr);
  TForm1& form() { return *form_; }
  platform::KeyState& keys() { return keys_; }
  platform::Scheduler& scheduler() { return scheduler_; }
  int64_t now() const { return scheduler_.now(); }

  // Runs every tick due before t, then sets the clock to t.
  void advanceTo(int64_t t);
  // Runs every tick due up to and including t.
  void runThrough(int64_t t);
  void key(uint8_t code);
  void setFocus(bool on) { form_->Active = on; }
  // The picture the window shows now.
  platform::Surface view();
  void writeTrace(const char* ev);
  // Called after every handler run (tick or key), after the trace line.
  std::function<void(const char* ev)> afterHandler;

  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;

 private:
  platform::Scheduler scheduler_{4};
  platform::KeyState keys_;
  std::ostream* trace_;
  TraceFormatter formatter_;
  std::unique_ptr<TForm1> form_;
};

// Saves the picture of a `shot` line; false with a message when it cannot.
using ShotWriter = std::function<bool(const platform::Surface& view, const std::string& path, std::string* error)>;

// Runs the lines of a parsed script on `session`: 0 on success, 1 when a
// shot cannot be written (the message goes to `err`). What the session's
// trace stream throws passes through.
int RunScript(ReplaySession& session, const std::vector<ScriptLine>& script, const ShotWriter& shot, std::ostream& err);

// The host's font for a script (the Latin face only for English): nullptr
// and a message in `error` when there is none.
using FontOpener = std::function<std::unique_ptr<platform::Font>(platform::Script script, std::string* error)>;

// `gorimon --replay SCRIPT [--trace FILE]`: 0 on success, 2 for a bad
// script, 1 for any other failure; messages go to `err`. Shots are PNG files.
int RunReplay(const std::string& scriptPath, const std::string& tracePath, std::ostream& err,
              const FontOpener& openFont, Language language = Language::Japanese);

}  // namespace gorimon
