/*
 * Drives the game's clock from real time. Ticks run at their own due times, real time the game
 * never saw builds up in lost_, and a standing clock adds its whole pause to lost_ on resume.
 */
#include "host/live_clock.h"

#include <algorithm>

namespace gorimon {

void LiveClock::runDue(int64_t realMs, std::optional<int64_t> before) {
  if (standingSince_) return;
  int64_t t = at(realMs);
  for (std::optional<int64_t> due;
       (due = session_.scheduler().nextDue()) && *due <= t && (!before || *due < *before);) {
    // For example, a 40 ms timer due at 100 while the clock shows 150 is 50 late: 50 goes to lost_
    // and the clock falls back to 100.
    if (t - *due >= session_.nextDueInterval().value_or(1)) {
      lost_ += t - *due;  // a second tick would pile up: the game waits instead
      t = *due;
    }
    session_.runNextDue();
    lastTick_ = *due;
  }
  if (before) t = std::min(t, std::max(*before, clock_));
  clock_ = std::max(clock_, t);
  session_.scheduler().setNow(clock_);
}

int64_t LiveClock::input(int64_t realMs) {
  runDue(realMs);
  // One past the last tick, so an input never shares an instant with a tick that already ran.
  clock_ = std::max(clock_, lastTick_ + 1);
  session_.scheduler().setNow(clock_);
  return clock_;
}

void LiveClock::inputAt(int64_t t, int64_t realMs) {
  runDue(realMs, t);
  if (const int64_t now = at(realMs); now > t && !standingSince_) lost_ += now - t;
  session_.advanceTo(t);
  clock_ = std::max(clock_, t);
}

void LiveClock::skipTo(int64_t t, int64_t realMs) {
  for (std::optional<int64_t> due; (due = session_.scheduler().nextDue()) && *due < t;) {
    session_.runNextDue();
    lastTick_ = *due;
  }
  clock_ = std::max(clock_, t);
  session_.scheduler().setNow(clock_);
  // Set rather than added, so the clock shows t at realMs, or at the moment it stood.
  lost_ = standingSince_.value_or(realMs) - clock_;
}

void LiveClock::stand(int64_t realMs) {
  if (!standingSince_) standingSince_ = realMs;
}

void LiveClock::resume(int64_t realMs) {
  if (!standingSince_) return;
  lost_ += realMs - *standingSince_;
  standingSince_.reset();
}

}  // namespace gorimon
