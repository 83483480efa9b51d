// The live hosts' clock: a game run in real time, with the host late at
// random, gives a recording that replays to the very same trace.
#include "host/live_clock.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "host/recorder.h"
#include "host/replay/replay.h"
#include "support.h"

namespace gorimon {
namespace {

using test::RecordingSound;
using test::SharedFont;

// A live host on a machine that stalls: real time goes on in steps, now and
// then a long one; inputs arrive between the steps at random. Returns the
// recording; the live trace goes to `trace`.
std::string PlayLive(uint32_t seed, int64_t lengthMs, int64_t longestStallMs, std::ostream& trace, int64_t* lost) {
  RecordingSound sound;
  GameSession live(SharedFont(), sound, &trace);
  LiveClock clock(live);
  Recorder recorder("# a game on a stalling host\n");
  std::mt19937 rng(seed);
  auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
  constexpr int kKeys[] = {platform::kKeyEnter, platform::kKeyEnter, platform::kKeySpace, platform::kKeyEsc, 'x'};
  int64_t real = 0;
  while (real < lengthMs) {
    real += chance(3) ? std::uniform_int_distribution<int64_t>(20, longestStallMs)(rng)
                      : std::uniform_int_distribution<int64_t>(0, 25)(rng);
    clock.runDue(real);
    if (!chance(30)) continue;
    const int64_t t = clock.input(real);
    TForm1& f = live.form();
    if (chance(20)) {
      const uint8_t ch = static_cast<uint8_t>(kKeys[std::uniform_int_distribution<size_t>(0, 4)(rng)]);
      recorder.typed(t, ch);
      live.key(ch);
    } else if (chance(5)) {
      f.Active = !f.Active;
      if (!f.Active) live.keys().releaseAll();
    } else {
      const int vk = kScriptHeldKeys[std::uniform_int_distribution<size_t>(0, 7)(rng)];
      live.keys().set(vk, !live.keys().held(vk));
    }
    recorder.look(t, live.keys(), f.Active);
  }
  recorder.end(clock.input(real));
  *lost = clock.lost();
  return recorder.text();
}

std::string Replay(const std::string& script) {
  std::istringstream in(script);
  std::vector<ScriptLine> lines;
  ScriptError error;
  EXPECT_TRUE(ParseScript(in, &lines, &error)) << error.lineNumber << ": " << error.message;
  std::ostringstream trace, err;
  RecordingSound sound;
  GameSession replay(SharedFont(), sound, &trace);
  EXPECT_EQ(RunScript(replay, lines, {}, err), 0) << err.str();
  return trace.str();
}

TEST(LiveClock, ARecordingReplaysToTheLiveTraceHoweverLateTheHost) {
  struct Case {
    uint32_t seed;
    int64_t longestStallMs;
  };
  for (const Case c : {Case{1, 30}, Case{2, 200}, Case{3, 900}, Case{4, 3000}}) {
    std::ostringstream live;
    int64_t lost = 0;
    const std::string script = PlayLive(c.seed, 4 * 60 * 1000, c.longestStallMs, live, &lost);
    const std::string trace = live.str();
    EXPECT_EQ(Replay(script), trace) << "seed " << c.seed;
    EXPECT_NE(trace.find("\"phase\":100"), std::string::npos) << "seed " << c.seed << ": no game was played";
    if (c.longestStallMs >= 200) {
      EXPECT_GT(lost, 0) << "seed " << c.seed << ": the game never waited";
    }
  }
}

// A host that wakes a little late for each tick, never by a whole interval,
// keeps the game's clock on real time: the timers do not drift.
TEST(LiveClock, SmallLatenessCostsNoTime) {
  RecordingSound sound;
  GameSession live(SharedFont(), sound, nullptr);
  LiveClock clock(live);
  live.form().ShowTutorial();  // it ticks on for ever
  std::mt19937 rng(7);
  int64_t real = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::optional<int64_t> due = live.scheduler().nextDue();
    ASSERT_TRUE(due);
    real = clock.realAt(*due) + std::uniform_int_distribution<int64_t>(0, 15)(rng);
    clock.runDue(real);
  }
  EXPECT_EQ(clock.lost(), 0);
  EXPECT_GE(clock.at(real), real);
}

// A host late by less than an interval runs the tick and loses nothing; late
// by a whole interval or more (a second tick would be due too) it runs one
// tick, not two or six piled up, and the game's clock waits out the time
// lost.
TEST(LiveClock, AHostLateByAnIntervalRunsOneTickAndTheGameWaits) {
  struct Case {
    int64_t lateMs;
    int64_t lost;
  } cases[] = {{0, 0}, {159, 0}, {160, 160}, {161, 161}, {1000, 1000}};
  for (const Case& c : cases) {
    RecordingSound sound;
    GameSession live(SharedFont(), sound, nullptr);
    LiveClock clock(live);
    live.form().ShowTutorial();  // one timer, every 160 ms
    int ticks = 0;
    live.afterHandler = [&](const char*) { ++ticks; };
    const int64_t due = *live.scheduler().nextDue();
    clock.runDue(due + c.lateMs);
    EXPECT_EQ(ticks, 1) << "late by " << c.lateMs;
    EXPECT_EQ(clock.lost(), c.lost) << "late by " << c.lateMs;
    EXPECT_EQ(*live.scheduler().nextDue(), due + 160);  // its next tick one interval on
    EXPECT_EQ(clock.realAt(due + 160), due + 160 + c.lost);
    clock.runDue(clock.realAt(due + 160));
    EXPECT_EQ(ticks, 2) << "late by " << c.lateMs;
  }
}

// An input at the instant of a tick that already ran goes one millisecond
// later: a script puts its lines before the ticks of their own instant.
TEST(LiveClock, AnInputNeverLandsBeforeATickThatRan) {
  RecordingSound sound;
  GameSession live(SharedFont(), sound, nullptr);
  LiveClock clock(live);
  clock.runDue(100);  // Timer4's first tick, due at 100
  EXPECT_EQ(live.form().phase, 1);
  EXPECT_EQ(clock.input(100), 101);
  EXPECT_EQ(clock.input(100), 101);  // and the clock never goes back
  EXPECT_EQ(clock.input(150), 150);
}

}  // namespace
}  // namespace gorimon
