// The rules of a live game, as the window and the page both run it, with
// neither a display nor a browser: inputs recorded at their instants, the
// recording written out when it should be, focus, watching and its end, and
// what is kept between runs.
#include "host/live_game.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bot.h"
#include "support.h"

namespace gorimon {
namespace {

using test::RecordingSound;
using test::SharedFont;

// The high score and kept games in memory.
struct MemoryStore : HighScoreStore {
  int stored = 0, loads = 0, saves = 0;
  std::string best, last;
  std::function<std::string()> bestRecording;
  int load() override {
    ++loads;
    return stored;
  }
  bool save(int score) override {
    if (score <= stored) return false;
    stored = score;
    ++saves;
    if (bestRecording) best = bestRecording();
    return true;
  }
  void keepBestWith(std::function<std::string()> recording) override { bestRecording = std::move(recording); }
  void keepLast(std::string_view recording) override { last = recording; }
};

struct Live {
  RecordingSound sound;
  MemoryStore store;
  std::ostringstream trace;
  LiveGame game{LiveSetup{SharedFont(), nullptr, sound, Language::Japanese, 1024, 768, &store, &trace, "a test"}};
};

std::vector<ScriptLine> Parse(const std::string& text) {
  std::istringstream in(text);
  std::vector<ScriptLine> lines;
  ScriptError error;
  EXPECT_TRUE(ParseScript(in, &lines, &error)) << error.lineNumber << ": " << error.message;
  return lines;
}

// A parsed script, a line at a time, as a host hands a recording to watch.
NextScriptLine LinesOf(std::vector<ScriptLine> lines) {
  return [lines = std::move(lines), i = size_t(0)]() mutable -> std::optional<ScriptLine> {
    if (i == lines.size()) return std::nullopt;
    return lines[i++];
  };
}

std::string Replay(const std::string& script) {
  std::ostringstream trace, err;
  RecordingSound sound;
  GameSession replay(SharedFont(), sound, &trace);
  EXPECT_EQ(RunScript(replay, Parse(script), {}, err), 0) << err.str();
  return trace.str();
}

// The last line of a trace, with its time and event left out: the state.
std::string LastState(const std::string& trace) {
  const size_t end = trace.rfind('\n', trace.size() - 2) + 1;
  return trace.substr(trace.find("\"phase\"", end));
}

// A host late at random and a player who presses anything, keyboard and
// pad together, and leaves the window now and then: the recording replays
// to the live trace, whatever the host's real time started at.
TEST(LiveGame, ItsRecordingReplaysToTheLiveTrace) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    Live live;
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int64_t real = 5'000'000 + seed;
    live.game.play(real);
    const int64_t end = real + 4 * 60 * 1000;
    uint32_t buttons = 0;
    while (real < end) {
      real += chance(3) ? 20 + pick(900) : pick(25);
      live.game.advance(real);
      if (!chance(30)) continue;
      constexpr int kTyped[] = {platform::kKeyEnter, platform::kKeyEnter, platform::kKeySpace, platform::kKeyEsc};
      switch (pick(10)) {
        case 0: live.game.type(real, kTyped[pick(4)], chance(10)); break;
        case 1: live.game.focus(real, chance(60)); break;
        case 2:
          buttons ^= uint32_t(1) << (chance(50) ? Pad::kStart : Pad::kLeft + pick(2));
          live.game.pad(real, buttons, 0, chance(20) ? 0.9 : 0);
          break;
        default: live.game.hold(real, kScriptHeldKeys[pick(8)], chance(50)); break;
      }
      live.game.advance(real);
    }
    live.game.finish();
    const std::string trace = live.trace.str();
    EXPECT_EQ(Replay(live.store.last), trace) << "seed " << seed;
    EXPECT_NE(trace.find("\"phase\":100"), std::string::npos) << "seed " << seed << ": no game was played";
    EXPECT_EQ(live.store.last.rfind("# gorimon: a game played in a test, ", 0), 0u) << live.store.last.substr(0, 80);
  }
}

// The recording goes out once a second, and at once as the game pauses or
// ends, so that a game killed then has its last moves on disk.
TEST(LiveGame, WritesItsRecordingOutAsItPausesAndEnds) {
  Live live;
  std::vector<int64_t> flushes;
  std::string written;
  int64_t real = 0;
  live.game.onFlush = [&](Recorder& r) {
    flushes.push_back(real);
    written += r.unwritten();
  };
  live.game.play(0);
  test::Bot bot;
  bool sawPause = false, sawEnd = false;
  int held = -1;
  for (; real < 10 * 60 * 1000 && !sawEnd; real += 10) {
    live.game.advance(real);
    const TForm1& f = live.game.form();
    if (f.menuKeysOn) live.game.type(real, platform::kKeyEnter, false);
    if (f.phase == kPhasePlay && !f.paused && !sawPause && real % 1000 == 300) {
      // Between two of the flushes each second: only the pause writes it.
      live.game.type(real, platform::kKeyEsc, false);
      live.game.advance(real);
      ASSERT_TRUE(live.game.form().paused);
      EXPECT_EQ(flushes.back(), real) << "entering the pause wrote nothing out";
      EXPECT_NE(written.find(" key Esc\n"), std::string::npos);
      live.game.type(real + 1, platform::kKeyEsc, false);
      sawPause = true;
      continue;
    }
    if (f.phase == kPhasePlay && !f.paused) {
      const int want = bot.steer(f);
      if (want != held) {
        if (held >= 0) live.game.hold(real, held, false);
        if (want >= 0) live.game.hold(real, want, true);
        held = want;
      }
      live.game.advance(real);
    }
    if (live.game.form().GameEnded()) {
      EXPECT_EQ(flushes.back(), real) << "the game's end wrote nothing out";
      sawEnd = true;
    }
  }
  ASSERT_TRUE(sawPause);
  ASSERT_TRUE(sawEnd) << "the bot never lost";
  for (size_t i = 1; i < flushes.size(); ++i) EXPECT_LE(flushes[i] - flushes[i - 1], 1000);
  live.game.finish();
  EXPECT_EQ(written, live.store.last);  // all of it went out, once
}

TEST(LiveGame, LosingTheFocusLetsGoOfEveryKeyAndThePad) {
  Live live;
  live.game.play(0);
  // Between the title's ticks (every 100 ms), so each input keeps its instant.
  live.game.hold(50, platform::kVkRight, true);
  live.game.pad(50, uint32_t(1) << Pad::kDown, 0, 0);
  const platform::KeyState& keys = live.game.session().keys();
  EXPECT_TRUE(keys.held(platform::kVkRight) && keys.held(platform::kVkDown));
  live.game.focus(150, false);
  EXPECT_FALSE(keys.held(platform::kVkRight) || keys.held(platform::kVkDown));
  EXPECT_FALSE(live.game.form().Active);
  live.game.focus(250, true);
  live.game.pad(350, 0, 0, 0);  // the pad let go meanwhile: nothing more to release
  live.game.finish();
  EXPECT_NE(live.store.last.find("50 down Right\n50 down Down\n150 focus off\n150 up Right\n150 up Down\n250 focus on\n350 end\n"), std::string::npos)
      << live.store.last;
}

// Someone's recording watched in real time: it plays to the picture its
// replay ends on, the player's keys do nothing but Esc, which stands it
// still, and it neither reads nor keeps anything.
TEST(LiveGame, WatchingPlaysARecordingToItsEnd) {
  const std::string script = test::Slurp(GORIMON_SOURCE_DIR "/tests/golden/gameover.txt");
  Live live;
  live.store.stored = 5000;
  int64_t real = 1000;
  live.game.watch(real, LinesOf(Parse(script)));
  EXPECT_EQ(live.game.form().highScore, 0);
  EXPECT_EQ(live.game.title(), std::string(kCaptionUtf8) + kWatchTitles[0].watching);
  int stood = 0;
  for (; !live.game.watchEnded(); real += 37) {
    live.game.advance(real);
    EXPECT_FALSE(live.game.hold(real, platform::kVkLeft, true));
    EXPECT_FALSE(live.game.type(real, platform::kKeyEnter, false));
    EXPECT_FALSE(live.game.focus(real, false));
    if (real % 20'000 < 37) {  // Esc stands it still for a while
      ASSERT_TRUE(live.game.type(real, platform::kKeyEsc, false));
      EXPECT_EQ(live.game.title(), std::string(kCaptionUtf8) + kWatchTitles[0].paused);
      const int64_t phase = live.game.form().phase;
      live.game.advance(real + 5000);
      EXPECT_EQ(live.game.form().phase, phase);
      EXPECT_EQ(live.game.nextDue(), std::nullopt);
      real += 5000;
      live.game.type(real, platform::kKeyEsc, false);
      ++stood;
    }
  }
  EXPECT_GE(stood, 3);
  EXPECT_EQ(live.game.title(), std::string(kCaptionUtf8) + kWatchTitles[0].ended);
  EXPECT_FALSE(live.game.type(real, platform::kKeyEsc, false));  // nothing to stand still any more
  std::ostringstream state;
  TraceFormatter formatter;
  char line[TraceFormatter::kLineMax];
  state.write(line, formatter.format(line, 0, "end", live.game.form(), live.game.session().scheduler()) - line);
  EXPECT_EQ(LastState(state.str()), LastState(Replay(script)));
  live.game.finish();
  EXPECT_EQ(live.store.loads + live.store.saves, 0);
  EXPECT_EQ(live.store.best + live.store.last, "");
  EXPECT_EQ(live.trace.str(), "");  // a watched game is not the player's trace
}

// A game that beats the high score keeps its recording as the best game as
// it ends; the end keeps the whole run as the last game, and each replays
// to the game that was played.
TEST(LiveGame, KeepsTheBestGameAsItEndsAndTheLastAtTheEnd) {
  {
    Live earlier;
    earlier.store.stored = 10;
    earlier.game.play(0);
    EXPECT_EQ(earlier.game.form().highScore, 10);  // from the store
    EXPECT_NE(earlier.game.recording().find("\n# it began with a high score of 10 (a replay begins with 0)\n"),
              std::string::npos);
  }
  Live live;  // from 0, as its replays are
  live.game.play(0);
  test::Bot bot;
  int held = -1;
  int64_t real = 0;
  for (; real < 20 * 60 * 1000 && live.store.best.empty(); real += 16) {
    live.game.advance(real);
    const TForm1& f = live.game.form();
    if (f.menuKeysOn) live.game.type(real, platform::kKeyEnter, false);
    const int want = f.phase == kPhasePlay ? bot.steer(f) : -1;
    if (want != held) {
      if (held >= 0) live.game.hold(real, held, false);
      if (want >= 0) live.game.hold(real, want, true);
      held = want;
    }
  }
  ASSERT_FALSE(live.store.best.empty()) << "no game scored";
  EXPECT_TRUE(live.game.form().GameEnded());
  EXPECT_EQ(live.store.stored, live.game.form().highScore);
  const std::string best = Replay(live.store.best);
  EXPECT_NE(best.find("\"phase\":" + std::to_string(kPhaseGameOver)), std::string::npos);
  EXPECT_EQ(live.store.last, "");
  live.game.advance(real + 3000);
  live.game.finish();
  live.game.finish();  // once
  EXPECT_EQ(Replay(live.store.last), live.trace.str());
  EXPECT_EQ(live.store.saves, 1);
}

}  // namespace
}  // namespace gorimon
