// The scheduler's rules, which both hosts share.
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Four timers, each logging "now:index" when it fires, so a case's expected log reads as the fire
// times and the timer numbers.
struct Fixture {
  platform::Scheduler s{4};
  std::vector<std::string> log;  // "t:index"
  Fixture() {
    for (int i = 0; i < 4; ++i)
      s.setHandler(i, [this, i] { log.push_back(std::to_string(s.now()) + ":" + std::to_string(i)); });
  }
  // Replay-style: each tick runs at its own due time.
  void runUntil(int64_t t) {
    while (auto due = s.nextDue()) {
      if (*due > t) break;
      // The clock moves to the due time before the tick runs, so the handler logs the due time
      // rather than `t`.
      s.setNow(*due);
      s.runOneDue(*due);
    }
    // Ends at `t` even with nothing due, so a start made next counts its period from `t`.
    s.setNow(t);
  }
};

}  // namespace

TEST(Timer, Rules) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> run;
    std::vector<std::string> expect;
  } cases[] = {
      {"first tick one interval after the start, then no drift",
       [](Fixture& f) {
         f.s.setNow(5);
         f.s.timer(0).setInterval(64);
         f.s.timer(0).start();
         // Started at 5 with a 64 interval: ticks at 69, 133 and 197; 261 lies past 200.
         f.runUntil(200);
       },
       {"69:0", "133:0", "197:0"}},
      {"starting a running timer changes nothing",
       [](Fixture& f) {
         f.s.timer(1).setInterval(100);
         f.s.timer(1).start();
         f.runUntil(50);
         f.s.timer(1).start();
         f.runUntil(250);
       },
       {"100:1", "200:1"}},
      {"a changed interval restarts the period from now; the same value does not",
       [](Fixture& f) {
         f.s.timer(3).setInterval(100);
         f.s.timer(3).start();
         f.runUntil(150);
         // At 150 the unchanged interval keeps the next tick at 200.
         f.s.timer(3).setInterval(100);
         f.runUntil(230);
         // At 230 the new 160 interval restarts the period, so the next tick is at 230 + 160 =
         // 390.
         f.s.timer(3).setInterval(160);
         f.runUntil(400);
       },
       {"100:3", "200:3", "390:3"}},
      {"stopping drops the pending tick; stopping twice is harmless",
       [](Fixture& f) {
         f.s.timer(2).setInterval(20);
         f.s.timer(2).start();
         f.runUntil(30);
         f.s.timer(2).stop();
         f.s.timer(2).stop();
         f.runUntil(100);
       },
       {"20:2"}},
      {"same instant: earliest due first, ties by timer number",
       [](Fixture& f) {
         f.s.timer(3).setInterval(100);
         f.s.timer(3).start();
         f.s.timer(0).setInterval(50);
         f.s.timer(0).start();
         f.s.timer(1).setInterval(100);
         f.s.timer(1).start();
         // At 100 all three timers are due; they run in timer number order, after timer 0's tick
         // at 50.
         f.runUntil(100);
       },
       {"50:0", "100:0", "100:1", "100:3"}},
  };
  for (Case& c : cases) {
    Fixture f;
    c.run(f);
    EXPECT_EQ(f.log, c.expect) << c.name;
  }
}

TEST(Timer, LateTickFiresOnceAndKeepsThePhase) {
  Fixture f;
  f.s.timer(0).setInterval(64);
  f.s.timer(0).start();  // due at 64
  // A host that was busy until 300 runs what is due: one tick, not four.
  int runs = 0;
  while (f.s.runOneDue(300) >= 0) ++runs;
  // The loop stops once runOneDue returns a negative value, here after a single run.
  EXPECT_EQ(runs, 1);
  // The next multiple of 64 after 300 is 320, not 300 + 64.
  EXPECT_EQ(*f.s.nextDue(), 320);  // still on the 64 ms grid
}

TEST(Timer, HandlerMayRestartItsOwnTimer) {
  platform::Scheduler s(1);
  int ticks = 0;
  s.setHandler(0, [&] {
    ++ticks;
    s.timer(0).stop();
    s.timer(0).start();  // restarted from now
  });
  s.timer(0).setInterval(10);
  s.timer(0).start();
  s.setNow(15);
  s.runOneDue(15);
  EXPECT_EQ(ticks, 1);
  // Restarted at 15 with interval 10, so the next tick is due at 25.
  EXPECT_EQ(*s.nextDue(), 25);
}
