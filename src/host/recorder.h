// A live game written down as a replay script: every typed key, every held
// key going down or up as the game sees it (keyboard and gamepad together),
// and the window's focus going and coming, each at the instant of the game's
// clock at which the host delivered it. `gorimon --replay` plays it back to
// the same game.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/script.h"
#include "platform/form.h"
#include "state/texts.h"

namespace gorimon {

class Recorder {
 public:
  // `header`: comment lines that open the script (each starting with '#').
  explicit Recorder(std::string header = {});

  void typed(int64_t t, uint8_t code);
  // After anything that may have changed the held keys or the focus: writes
  // what changed since the last look.
  void look(int64_t t, const platform::KeyState& keys, bool active);
  // The script so far, ended at t (the recording itself goes on).
  std::string endedAt(int64_t t) const;
  // Ends the script for good at t; nothing is added after it.
  void end(int64_t t);
  bool ended() const { return ended_; }

  const std::string& text() const { return text_; }
  // What was added since the last call of written(), for a file written as
  // the game goes.
  std::string_view unwritten() const { return std::string_view(text_).substr(written_); }
  void written() { written_ = text_.size(); }

 private:
  void add(const ScriptLine& line);

  std::string text_;
  size_t written_ = 0;
  std::array<bool, std::size(kScriptHeldKeys)> held_{};
  bool active_ = true;  // as every game starts: active, no key held
  bool ended_ = false;
};

// What the window's title (or the page's caption) adds while a recording is
// watched, in the player's language.
struct WatchTitles {
  const char* watching;
  const char* paused;
  const char* ended;
};
constexpr WatchTitles kWatchTitles[kLanguageCount] = {
    {"（録画を再生中、Esc で一時停止）", "（録画の再生を一時停止中、Esc で再開）", "（録画の再生が終わりました）"},
    {" (watching a recording; Esc pauses)", " (watching a recording: paused; Esc goes on)",
     " (the recording has ended)"},
};

}  // namespace gorimon
