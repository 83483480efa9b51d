// The game's clock in a live host (the window, the page): real time, less
// the time the host lost.
//
// Replay mode runs every tick at its due time and delivers each input at
// its own instant, after the ticks due before it. A live host does the same
// on this clock, so that a recording of its inputs, at the instants this
// clock gave them, replays to the same game:
//  - a tick runs at its due time, however late the host gets to it;
//  - a tick later than its timer's interval would have a second one pile up
//    behind it: the clock goes back to its due time instead, and the game
//    waits out the time the host lost (at most one tick a timer comes late,
//    as the timers promise);
//  - an input goes to the game at the clock's time now, after every tick due
//    before that, and never at the instant of a tick that already ran (a
//    script's line comes before the ticks of its own instant).
#pragma once

#include <cstdint>
#include <optional>

#include "host/session.h"

namespace gorimon {

class LiveClock {
 public:
  explicit LiveClock(GameSession& session) : session_(session) {}

  // The game's time at real time `realMs` (ms on any steady clock; the game
  // starts at 0 when the first of them is given).
  int64_t at(int64_t realMs) const { return std::max(realMs - lost_, clock_); }
  // Real time at which the game's clock shows t.
  int64_t realAt(int64_t t) const { return t + lost_; }

  // Runs the ticks due by real time `realMs`, only those due before `before`
  // when given.
  void runDue(int64_t realMs, std::optional<int64_t> before = std::nullopt);
  // The instant for an input that arrives at real time `realMs`: runs the
  // ticks due first and sets the session's clock to it.
  int64_t input(int64_t realMs);
  // A script's line at its own instant t (watching a recording): the clock
  // is set back to t if the host arrives late. Runs the ticks due before t.
  void inputAt(int64_t t, int64_t realMs);

  // Skipping ahead: runs every tick due before t as fast as it can, and from
  // then on the clock shows t at real time `realMs` (the game has seen more
  // time than the host).
  void skipTo(int64_t t, int64_t realMs);

  // The clock stands still from real time `realMs` until resume().
  void stand(int64_t realMs);
  void resume(int64_t realMs);
  bool standing() const { return standingSince_.has_value(); }
  // The instant just after everything that has run: where a recording ends
  // so that its replay runs exactly the ticks that ran.
  int64_t until() const { return std::max(clock_, lastTick_ + 1); }
  // Real time the game has not seen so far.
  int64_t lost() const { return lost_; }

 private:
  GameSession& session_;
  int64_t lost_ = 0;       // real time the game did not see (less what it skipped)
  int64_t clock_ = 0;      // the game's time as far as it has gone
  int64_t lastTick_ = -1;  // the due time of the last tick run
  std::optional<int64_t> standingSince_;
};

}  // namespace gorimon
