/*
 * Appends formatted script lines to one string; look() compares keys and focus with what it last
 * wrote and adds only the changes.
 */
#include "host/recorder.h"

#include <utility>

namespace gorimon {

namespace {

ScriptLine Line(ScriptLine::Verb verb, int64_t t, int value = 0) {
  ScriptLine line{};
  line.verb = verb;
  line.t = t;
  line.value = value;
  return line;
}

}  // namespace

Recorder::Recorder(std::string header) : text_(std::move(header)) {}

void Recorder::add(const ScriptLine& line) {
  if (!ended_) text_ += FormatScriptLine(line);
}

void Recorder::typed(int64_t t, uint8_t code) { add(Line(ScriptLine::Key, t, code)); }

void Recorder::look(int64_t t, const platform::KeyState& keys, bool active) {
  // A focus change is written before key changes at the same instant.
  if (active != active_) {
    active_ = active;
    add(Line(ScriptLine::Focus, t, active ? 1 : 0));
  }
  for (size_t i = 0; i < held_.size(); ++i) {
    const bool held = keys.held(kScriptHeldKeys[i]);
    if (held == held_[i]) continue;
    held_[i] = held;
    add(Line(held ? ScriptLine::Down : ScriptLine::Up, t, kScriptHeldKeys[i]));
  }
}

std::string Recorder::endedAt(int64_t t) const {
  // An ended script already closes with its End line, so it is returned as it is.
  return ended_ ? text_ : text_ + FormatScriptLine(Line(ScriptLine::End, t));
}

void Recorder::end(int64_t t) {
  add(Line(ScriptLine::End, t));
  ended_ = true;
}

}  // namespace gorimon
