// The rules of a live game, as the window and the page both run it, with
// neither a display nor a browser: inputs recorded at their instants, the
// recording written out when it should be, focus, watching and its end, and
// what is kept between runs.
#include "host/live_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bot.h"
#include "host/live_texts.h"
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
  std::vector<EndedGame> ended;
  std::vector<std::string> endedRecordings;
  void enterFame(const EndedGame& game) override {
    ended.push_back(game);
    endedRecordings.push_back(game.recording());
  }
};

struct Live {
  RecordingSound sound;
  MemoryStore store;
  std::ostringstream trace;
  LiveGame game{LiveSetup{SharedFont(), nullptr, sound, Language::Japanese, 1024, 768, &store, &trace, "a test", {}}};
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
    if (live.game.watchEnded()) break;  // then Enter plays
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

// The state the game is in now, as a trace line's state.
std::string StateNow(LiveGame& game) {
  TraceFormatter formatter;
  char line[TraceFormatter::kLineMax];
  const std::string text(line, formatter.format(line, 0, "now", game.form(), game.session().scheduler()) - line);
  return LastState("\n" + text);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Every game of the player's own that ends is offered to the hall of fame
// with its score, its day, and the Enter that began it; watching its
// recording from that instant lands right after that Enter and ends as the
// game did. A watched game offers nothing.
TEST(LiveGame, OffersEveryEndedGameToTheHallOfFame) {
  Live live;
  live.game.play(0);
  test::Bot bot;
  int held = -1;
  int64_t real = 0, enter = -1;
  for (; real < 20 * 60 * 1000 && live.store.ended.empty(); real += 16) {
    live.game.advance(real);
    const TForm1& f = live.game.form();
    if (f.menuKeysOn && real > 30'000) {  // past the title's first menu, with idle time before it
      live.game.type(real, platform::kKeyEnter, false);
      if (f.phase == kPhaseIntroFirst && enter < 0) enter = real;
    }
    const int want = f.phase == kPhasePlay ? bot.steer(f) : -1;
    if (want != held) {
      if (held >= 0) live.game.hold(real, held, false);
      if (want >= 0) live.game.hold(real, want, true);
      held = want;
    }
  }
  ASSERT_EQ(live.store.ended.size(), 1u) << "no game ended";
  const EndedGame& game = live.store.ended[0];
  const TForm1& f = live.game.form();
  EXPECT_EQ(game.score, f.score);
  EXPECT_EQ(game.day, f.day);
  EXPECT_EQ(game.startMs, enter);
  EXPECT_EQ(game.startMs + game.lengthMs, real - 16);
  const std::string& recording = live.store.endedRecordings[0];
  EXPECT_NE(recording.find("\n" + std::to_string(enter) + " key Enter\n"), std::string::npos);
  const std::string replay = Replay(recording);
  EXPECT_EQ(LastState(replay), LastState(live.trace.str()));

  Live watcher;
  watcher.game.watch(100, LinesOf(Parse(recording)), game.startMs);
  const std::vector<std::string> lines = Lines(replay);
  const std::string at = "{\"t\":" + std::to_string(enter) + ",\"ev\":\"key\"";
  const auto start = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(at, 0) == 0; });
  ASSERT_NE(start, lines.end());
  EXPECT_EQ(StateNow(watcher.game), LastState("\n" + *start + "\n"));
  for (int64_t r = 100; !watcher.game.watchEnded(); r += 1000) watcher.game.advance(r);
  EXPECT_EQ(StateNow(watcher.game), LastState(replay));
  EXPECT_TRUE(watcher.store.ended.empty());
}

// Watches `script` to its end, the host stepping real time by `step` ms
// and switching speeds at the given times; returns the real time it ended
// at, and counts the handlers run.
int64_t WatchToEnd(Live& live, const std::string& script, std::vector<std::pair<int64_t, LiveCommand>> speeds, int step,
                   int* handlers) {
  *handlers = 0;
  live.game.afterHandler = [&](const char*) { ++*handlers; };
  int64_t real = 777;
  live.game.watch(real, LinesOf(Parse(script)));
  size_t next = 0;
  while (!live.game.watchEnded()) {
    if (next < speeds.size() && real - 777 >= speeds[next].first) {
      EXPECT_TRUE(live.game.command(real, speeds[next++].second));
    }
    const std::optional<int64_t> due = live.game.nextDue();
    real = std::max(real + 1,
                    std::min(real + step, due.value_or(real + step)));  // a host wakes when something is due, or before
    live.game.advance(real);
  }
  return real - 777;
}

// Every line and tick keeps its instant whatever the speed: at 8 times and
// with the speed changed on the way, the watching runs every handler the
// replay runs and ends in the replay's state, in an eighth of the time.
TEST(LiveGame, WatchingFasterEndsInTheSameState) {
  const std::string script = test::Slurp(GORIMON_SOURCE_DIR "/tests/golden/gameover.txt");
  const std::string replay = Replay(script);
  const size_t replayHandlers = Lines(replay).size() - 1;  // all but the start line
  const int64_t length = 84426;                            // its end line
  struct Case {
    std::vector<std::pair<int64_t, LiveCommand>> speeds;
    int step;
    int64_t atMost;
  } cases[] = {
      {{}, 7, length + 7},
      // A line the host gets to late sets the clock back to its instant:
      // woken within a millisecond of it, a little under 8 times.
      {{{0, LiveCommand::Speed8}}, 3, length / 8 + length / 100},
      {{{0, LiveCommand::Speed8}}, 50, length / 8 + length / 100},
      {{{1000, LiveCommand::Faster}, {3000, LiveCommand::Speed8}, {5000, LiveCommand::Slower}}, 5, length},
  };
  for (const Case& c : cases) {
    Live live;
    int handlers = 0;
    const int64_t took = WatchToEnd(live, script, c.speeds, c.step, &handlers);
    EXPECT_EQ(StateNow(live.game), LastState(replay)) << "step " << c.step;
    EXPECT_EQ(static_cast<size_t>(handlers), replayHandlers) << "step " << c.step;
    EXPECT_LE(took, c.atMost) << "step " << c.step;
    EXPECT_GE(took, c.speeds.empty() ? length : length / 8) << "step " << c.step;
  }
  // Speeds are the watching's: a game of the player's own stays at 1.
  Live own;
  own.game.play(0);
  EXPECT_FALSE(own.game.command(10, LiveCommand::Speed8));
  EXPECT_EQ(own.game.speed(), 1);
}

// "Next game" runs the recording as fast as a replay up to the Enter that
// starts the next game: the state there is the replay's right after that
// Enter; again, the game after it; past the last, the end.
TEST(LiveGame, SkippingLandsOnEachGamesStart) {
  const std::string script = test::Slurp(GORIMON_SOURCE_DIR "/tests/golden/gameover.txt");
  const std::vector<std::string> replay = Lines(Replay(script));
  std::vector<std::string> starts;  // each key line that opened a day's intro from a menu
  for (size_t i = 1; i < replay.size(); ++i)
    if (replay[i].find("\"ev\":\"key\",\"phase\":40,") != std::string::npos &&
        replay[i - 1].find("\"menuKeysOn\":1") != std::string::npos)
      starts.push_back(replay[i]);
  ASSERT_GE(starts.size(), 2u);
  Live live;
  int64_t real = 5000;
  live.game.watch(real, LinesOf(Parse(script)));
  live.game.advance(real += 1000);
  for (const std::string& start : starts) {
    ASSERT_TRUE(live.game.command(real, LiveCommand::NextGame));
    EXPECT_EQ(StateNow(live.game), LastState("\n" + start + "\n")) << start.substr(0, 30);
    EXPECT_EQ(live.game.overlay(real).watch, LiveOverlay::kWatching);
    // And it goes on in real time from there.
    const TForm1& f = live.game.form();
    const int phase = f.phase;
    live.game.advance(real += 150);
    EXPECT_GT(f.phase, phase);
    EXPECT_LT(f.phase, phase + 3);
  }
  ASSERT_TRUE(live.game.command(real, LiveCommand::NextGame));
  EXPECT_TRUE(live.game.watchEnded());
  EXPECT_EQ(StateNow(live.game), LastState(Replay(script)));
  EXPECT_FALSE(live.game.command(real, LiveCommand::NextGame));
}

// Once the recording has ended, Enter starts a game of the player's own
// (recorded, from the stored high score); Esc leaves by the host's way, or
// plays too when the host has none.
TEST(LiveGame, AfterTheEndEnterPlaysAndEscLeaves) {
  const std::string script = "100 key Esc\n500 end\n";
  for (int ch : {platform::kKeyEnter, platform::kKeyEsc}) {
    for (bool hostLeaves : {false, true}) {
      Live live;
      live.store.stored = 70;
      int left = 0;
      if (hostLeaves) live.game.onLeave = [&] { ++left; };
      live.game.watch(0, LinesOf(Parse(script)));
      for (int64_t real = 0; real <= 600; real += 10) live.game.advance(real);
      ASSERT_TRUE(live.game.watchEnded());
      EXPECT_EQ(live.game.overlay(600).watch, LiveOverlay::kEnded);
      EXPECT_FALSE(live.game.type(600, platform::kKeySpace, false));
      EXPECT_FALSE(live.game.type(600, ch, true)) << "a key's repeat is not a press";
      EXPECT_TRUE(live.game.type(610, ch, false));
      const bool plays = ch == platform::kKeyEnter || !hostLeaves;
      EXPECT_EQ(left, plays ? 0 : 1);
      EXPECT_EQ(live.game.watching(), !plays);
      if (!plays) continue;
      EXPECT_EQ(live.game.form().highScore, 70);
      EXPECT_EQ(live.game.overlay(610).watch, LiveOverlay::kNone);
      EXPECT_TRUE(live.game.takeNewPicture());
      live.game.advance(710);
      EXPECT_TRUE(live.game.hold(720, platform::kVkLeft, true));
      live.game.finish();
      EXPECT_NE(live.store.last.find("\n110 down Left\n"), std::string::npos) << live.store.last;  // its own clock
    }
  }
}

// The card over the game: in play it pauses as Esc does (and the Esc is the
// recording's); elsewhere it stands the clock still. Enter and Esc put it
// away and reach nothing else. The recording still replays to the game.
TEST(LiveGame, TheCardPausesThePlayersGame) {
  Live live;
  live.game.play(0);
  int64_t real = 0;
  // At the title: the clock stands while the card is up.
  live.game.advance(real = 1000);
  ASSERT_TRUE(live.game.command(real, LiveCommand::Help));
  EXPECT_TRUE(live.game.overlay(real).card);
  const int phase = live.game.form().phase;
  live.game.advance(real = 60'000);
  EXPECT_EQ(live.game.form().phase, phase);
  EXPECT_EQ(live.game.nextDue(), std::nullopt);
  EXPECT_FALSE(live.game.type(real, platform::kKeySpace, false));
  EXPECT_TRUE(live.game.type(real, platform::kKeyEnter, false));
  EXPECT_FALSE(live.game.overlay(real).card);
  EXPECT_EQ(live.game.form().menuKeysOn, 0) << "the card's Enter reached the game";
  // In play: F1 is the player's Esc.
  const TForm1& f = live.game.form();
  for (; f.menuKeysOn == 0; real += 10) live.game.advance(real);
  live.game.type(real, platform::kKeyEnter, false);
  for (; f.phase != kPhasePlay; real += 10) live.game.advance(real);
  live.game.hold(real, platform::kVkRight, true);
  live.game.advance(real += 300);
  ASSERT_TRUE(live.game.command(real, LiveCommand::Help));
  EXPECT_EQ(f.paused, 1);
  live.game.advance(real += 5000);
  EXPECT_TRUE(live.game.type(real, platform::kKeyEsc, false));  // the card goes, the game stays paused
  EXPECT_EQ(f.paused, 1);
  live.game.advance(real += 100);
  live.game.type(real, platform::kKeyEsc, false);
  EXPECT_EQ(f.paused, 0);
  live.game.advance(real += 2000);
  live.game.finish();
  EXPECT_EQ(Replay(live.store.last), live.trace.str());
  std::string verbs;  // the card's Enter is nowhere, its Esc is the game's
  for (const ScriptLine& line : Parse(live.store.last)) verbs += std::to_string(line.verb) + " ";
  const auto v = [](ScriptLine::Verb verb) { return std::to_string(verb) + " "; };
  EXPECT_EQ(verbs,
            v(ScriptLine::Key) + v(ScriptLine::Down) + v(ScriptLine::Key) + v(ScriptLine::Key) + v(ScriptLine::End))
      << live.store.last;
  EXPECT_EQ(live.store.last.find(" key Enter\n"), live.store.last.rfind(" key Enter\n")) << live.store.last;
  EXPECT_NE(live.store.last.find(" key Esc\n"), live.store.last.rfind(" key Esc\n")) << live.store.last;
}

// W and Up are one key to the game: it is held while either is, and the
// recording holds what the game got.
TEST(LiveGame, TwoNamesForOneKey) {
  Live live;
  live.game.play(0);
  const platform::KeyState& keys = live.game.session().keys();
  live.game.hold(10, platform::kVkUp, true, 1);   // W
  live.game.hold(20, platform::kVkUp, true, 0);   // Up
  live.game.hold(30, platform::kVkUp, false, 1);  // W let go
  EXPECT_TRUE(keys.held(platform::kVkUp));
  live.game.hold(40, platform::kVkUp, true, 1);
  live.game.hold(50, platform::kVkUp, false, 0);
  EXPECT_TRUE(keys.held(platform::kVkUp));
  live.game.hold(60, platform::kVkUp, false, 1);
  EXPECT_FALSE(keys.held(platform::kVkUp));
  live.game.hold(70, platform::kVkUp, true, 1);
  live.game.focus(80, false);  // everything let go, both names
  live.game.focus(90, true);
  live.game.hold(95, platform::kVkUp, true, 0);
  EXPECT_TRUE(keys.held(platform::kVkUp));
  live.game.finish();
  EXPECT_NE(
      live.store.last.find("\n10 down Up\n60 up Up\n70 down Up\n80 focus off\n80 up Up\n90 focus on\n95 down Up\n"),
      std::string::npos)
      << live.store.last;
}

// The sound's keys move its level by steps, the host hears of each change,
// and a note says the new level for a moment (the host is woken to take it
// away); the page's control sets it without a note.
TEST(LiveGame, SoundKeysAndTheirNote) {
  RecordingSound sound;
  MemoryStore store;
  LiveGame game{
      LiveSetup{SharedFont(), nullptr, sound, Language::English, 1024, 768, &store, nullptr, "a test", {true, 40}}};
  std::vector<SoundLevel> heard;
  game.onSound = [&](SoundLevel l) { heard.push_back(l); };
  game.play(0);
  EXPECT_EQ(game.sound(), (SoundLevel{true, 40}));
  ASSERT_TRUE(game.command(1000, LiveCommand::ToggleMute));
  EXPECT_EQ(game.overlay(1000).note, "Volume 40%");
  game.advance(1200);
  game.command(1200, LiveCommand::Louder);
  EXPECT_EQ(game.overlay(1200).note, "Volume 50%");
  EXPECT_EQ(game.nextDue(), 1300) << "the title's next tick first";
  game.command(1300, LiveCommand::ToggleMute);
  EXPECT_EQ(game.overlay(1300).note, "Sound off (M turns it on)");
  EXPECT_EQ(game.overlay(2799).note, "Sound off (M turns it on)");
  EXPECT_EQ(game.overlay(2800).note, "");
  game.setSound(3000, {false, 70});
  EXPECT_EQ(heard, (std::vector<SoundLevel>{{false, 40}, {false, 50}, {true, 50}, {false, 70}}));
  EXPECT_EQ(game.overlay(3000).note, "");
  // The note wakes a host whose game stands still.
  game.command(4000, LiveCommand::Help);
  game.command(4000, LiveCommand::Quieter);
  EXPECT_EQ(game.nextDue(), 5500);
  game.advance(5500);
  EXPECT_EQ(game.nextDue(), std::nullopt);
}

// The window draws the host's words through the game's code page: every
// Japanese one has its characters there, every English one is ASCII (the
// Latin face's).
TEST(LiveTexts, TheWindowCanDrawEveryWord) {
  for (int l = 0; l < kLanguageCount; ++l) {
    const Language language = static_cast<Language>(l);
    std::vector<const char*> words = {kWatchWords[l].watching,  kWatchWords[l].paused,     kWatchWords[l].ended,
                                      kWatchWords[l].speedMark, kWatchWords[l].windowKeys, kWatchWords[l].windowEndKeys,
                                      kSoundWords[l].volume,    kSoundWords[l].off,        kHowToPlay[l].title,
                                      kHowToPlay[l].windowClose};
    for (const char* r : kHowToPlay[l].rules) words.push_back(r);
    for (const char* g : kHowToPlay[l].itemGlosses) words.push_back(g);
    for (const char* k : kHowToPlay[l].windowKeys) words.push_back(k);
    for (const char* w : words) {
      EXPECT_NO_THROW(SharedFont().encode(w)) << w;
      if (language == Language::English) {
        EXPECT_TRUE(InLatinFace(language, w)) << w;
      }
    }
  }
}

}  // namespace
}  // namespace gorimon
