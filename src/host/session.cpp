/*
 * Runs one game form on a simulated clock. The scheduler holds the timers and the clock, and the
 * session moves the clock to each due time, runs one timer there, and writes a trace line after
 * each timer tick or key. Script lines deliver keys, held-key state and focus, and view renders
 * the form into a new surface. The form gets services bound to the session's keys_ and scheduler_.
 */
#include "host/session.h"

#include <ostream>

#include "form/view.h"

namespace gorimon {

namespace {

// The index that runOneDue returns selects the name used in the trace and passed to afterHandler.
constexpr const char* kTimerNames[] = {"Timer1", "Timer2", "Timer3", "Timer4"};

}  // namespace

GameSession::GameSession(platform::Font& font, platform::Sound& sound, std::ostream* trace, Language language,
                         platform::Font* latinFont, SessionPlace place)
    : trace_(trace) {
  platform::Services services{font, sound, keys_, scheduler_, place.screenWidth, place.screenHeight, latinFont};
  // The clock reads 0 before the form is built, so the "start" trace line carries time 0.
  scheduler_.setNow(0);
  form_ = std::make_unique<TForm1>(services, language, place.savedHighScore);
  writeTrace("start");
}

// Moves the clock to the earliest due time and runs one timer due then. Returns -1 without
// touching the clock when nothing is due.
int GameSession::runNextDue() {
  const std::optional<int64_t> due = scheduler_.nextDue();
  if (!due) return -1;
  scheduler_.setNow(*due);
  const int index = scheduler_.runOneDue(*due);
  writeTrace(kTimerNames[index]);
  if (afterHandler) afterHandler(kTimerNames[index]);
  return index;
}

// Returns the interval of the first enabled timer, in index order, whose due time equals the
// earliest one.
std::optional<int> GameSession::nextDueInterval() const {
  const std::optional<int64_t> due = scheduler_.nextDue();
  if (!due) return std::nullopt;
  for (int i = 0; i < scheduler_.count(); ++i) {
    const platform::Timer& t = scheduler_.timer(i);
    if (t.enabled() && t.due() == *due) return t.interval();
  }
  return std::nullopt;
}

void GameSession::advanceTo(int64_t t) {
  // nextDue is read again after each run, so a timer a handler reschedules before t also runs.
  // Only due times strictly before t count.
  for (std::optional<int64_t> due; (due = scheduler_.nextDue()) && *due < t;) runNextDue();
  scheduler_.setNow(t);
}

void GameSession::runThrough(int64_t t) {
  advanceTo(t + 1);  // ticks due at t too
  // The clock goes back to t after the ticks due at t have run, so it reads the script's time.
  scheduler_.setNow(t);
}

void GameSession::deliver(const ScriptLine& line) {
  switch (line.verb) {
    // Key reaches the form and writes a trace line; Down and Up only change held-key state, with
    // no trace.
    case ScriptLine::Key: key(static_cast<uint8_t>(line.value)); break;
    case ScriptLine::Down: keys_.set(line.value, true); break;
    case ScriptLine::Up: keys_.set(line.value, false); break;
    case ScriptLine::Focus: setFocus(line.value != 0); break;
    case ScriptLine::Shot:
    case ScriptLine::End: break;
  }
}

void GameSession::key(uint8_t code) {
  form_->Neryoku(code);
  writeTrace("key");
  if (afterHandler) afterHandler("key");
}

platform::Surface GameSession::view() {
  platform::Surface out(kViewWidth, kViewHeight);
  ComposeView(*form_, out);
  return out;
}

void GameSession::writeTrace(const char* ev) {
  if (!trace_) return;
  char line[TraceFormatter::kLineMax];
  // format returns the end of what it wrote, so end minus line is the length written.
  trace_->write(line, formatter_.format(line, scheduler_.now(), ev, *form_, scheduler_) - line);
}

}  // namespace gorimon
