// The page's hall of fame around the shared rules: a game entered into the
// table as stored (none yet, damaged, another page's), the first name given
// to the games played before it, and the game found in a best game's
// recording when a page that kept only localStorage gets its first table.
#include "host/web/page_fame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/replay/replay.h"
#include "support.h"

namespace gorimon {
namespace {

FameEntry Entry(int score, const std::string& id, const std::string& name = "Ann") {
  FameEntry e;
  e.score = score;
  e.day = 2;
  e.when = 1'800'000'000;
  e.recording = id;
  e.name = name;
  return e;
}

TEST(PageFame, EntersTheTableAsStored) {
  std::string warning;
  // None yet, then a game on it; one with no score changes nothing.
  FameChange c = EnterStoredFame("", Entry(50, "a"), &warning);
  EXPECT_EQ(c.rank, 1);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(EnterStoredFame(c.text, Entry(0, "zero"), &warning).text, c.text);
  // Another page stored a better game meanwhile: this one goes below it.
  std::vector<FameEntry> other{Entry(90, "other"), Entry(50, "a")};
  c = EnterStoredFame(FormatFame(other), Entry(70, "b"), &warning);
  EXPECT_EQ(c.rank, 2);
  std::string error;
  const auto table = ParseFame(c.text, &error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ((*table)[0].recording, "other");
  EXPECT_EQ((*table)[1].recording, "b");
  // The eleventh pushes the tenth's recording out.
  std::vector<FameEntry> full;
  for (int i = 0; i < 10; ++i) {
    std::string id = "g";
    id += std::to_string(i);  // GCC 12 warns wrongly of "g" + std::to_string(i)
    full.push_back(Entry(100 - i, id));
  }
  c = EnterStoredFame(FormatFame(full), Entry(95, "new"), &warning);
  EXPECT_EQ(c.rank, 7);  // below the earlier 95
  EXPECT_EQ(c.dropped, std::vector<std::string>{"g9"});
  // A damaged table starts again, said once in the warning.
  c = EnterStoredFame("# gorimon hall of fame, format 1\nnot an entry\n", Entry(40, "c"), &warning);
  EXPECT_EQ(c.rank, 1);
  EXPECT_NE(warning.find("damaged"), std::string::npos) << warning;
}

TEST(PageFame, TheFirstNameGoesToTheGamesBeforeIt) {
  std::vector<FameEntry> table{Entry(90, "a", "ななし"), Entry(80, "b", "Bo"), Entry(70, "c", "ななし")};
  std::string warning, error;
  const auto renamed = ParseFame(RenameInFame(FormatFame(table), "ななし", "<b>x</b>", &warning), &error);
  ASSERT_TRUE(renamed) << error;
  EXPECT_EQ((*renamed)[0].name, "<b>x</b>");
  EXPECT_EQ((*renamed)[1].name, "Bo");
  EXPECT_EQ((*renamed)[2].name, "<b>x</b>");
}

TEST(PageFame, ARecordingsDate) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900, tm.tm_mon = 11, tm.tm_mday = 17, tm.tm_hour = 19, tm.tm_min = 20, tm.tm_isdst = -1;
  const int64_t want = std::mktime(&tm);
  EXPECT_EQ(RecordingDate("# gorimon: a game played in the page, 2026-12-17 19:20\n# it began...\n"), want);
  EXPECT_EQ(FameDate(want), "2026-12-17 19:20");
  for (const char* no :
       {"", "0 end\n", "# gorimon: a game played in the page\n", "# gorimon: x, 2026-12-17 19:20 junk\n"})
    EXPECT_EQ(RecordingDate(no), std::nullopt) << no;
}

// The golden game-over script holds three games that end with 10 points:
// the last of them is the one found, with the menu's Enter that began it;
// no other score is found.
TEST(PageFame, FindsTheGameThatEndedWithAScore) {
  const std::string script = test::Slurp(GORIMON_SOURCE_DIR "/tests/golden/gameover.txt");
  auto lines = [&script] {
    auto reader = std::make_shared<ScriptReader>(
        [&script, at = size_t(0)](char* buf, size_t n) mutable -> ssize_t {
          const size_t got = std::min(n, script.size() - at);
          script.copy(buf, got, at);
          at += got;
          return static_cast<ssize_t>(got);
        },
        kScriptLimits);
    return NextScriptLine([reader] { return reader->next(); });
  };
  // The scores at each GAME OVER, as the game itself shows them.
  std::vector<RecordedGame> ends;
  {
    platform::SilentSound silent;
    GameSession session(test::SharedFont(), silent, nullptr);
    bool ended = false;
    session.afterHandler = [&](const char*) {
      const TForm1& f = session.form();
      if (f.GameEnded() && !ended) ends.push_back({f.score, f.day, 0, session.now()});
      ended = f.GameEnded();
    };
    std::ostringstream err;
    RunScript(
        session, lines(), [](const platform::Surface&, const std::string&, std::string*) { return true; }, err);
  }
  ASSERT_EQ(ends.size(), 3u);
  for (const RecordedGame& e : ends) ASSERT_EQ(e.score, 10);
  platform::SilentSound silent;
  GameSession first(test::SharedFont(), silent, nullptr);
  const std::optional<RecordedGame> g = FindEndedGame(first, lines(), 10);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->startMs, 34402);  // the game over menu's Enter
  EXPECT_EQ(g->endMs, ends.back().endMs);
  EXPECT_EQ(g->day, ends.back().day);
  GameSession none(test::SharedFont(), silent, nullptr);
  EXPECT_EQ(FindEndedGame(none, lines(), 123457), std::nullopt);
}

}  // namespace
}  // namespace gorimon
