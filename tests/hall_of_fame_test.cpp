// The hall of fame's rules, as the window and the page keep it: who enters
// where, ties, the eleventh game, and the table's text both ways.
#include "host/hall_of_fame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gorimon {
namespace {

FameEntry Entry(int score, const std::string& id, const std::string& name = "ごりもん") {
  FameEntry e;
  e.score = score;
  e.day = score / 100 + 1;
  e.when = 1'800'000'000 + score;
  e.lengthMs = 60'000 + score;
  e.startMs = 7000;
  e.recording = id;
  e.name = name;
  return e;
}

std::vector<int> Scores(const std::vector<FameEntry>& t) {
  std::vector<int> s;
  for (const FameEntry& e : t) s.push_back(e.score);
  return s;
}

TEST(HallOfFame, WhoEntersWhere) {
  std::vector<FameEntry> table;
  EXPECT_EQ(EnterFame(table, Entry(0, "zero")), 0);  // no score, no place
  EXPECT_EQ(EnterFame(table, Entry(50, "a")), 1);
  EXPECT_EQ(EnterFame(table, Entry(70, "b")), 1);
  EXPECT_EQ(EnterFame(table, Entry(50, "c")), 3);  // a tie goes below the earlier game
  EXPECT_EQ(Scores(table), (std::vector<int>{70, 50, 50}));
  EXPECT_EQ(table[1].recording, "a");
  for (int i = 0; i < 7; ++i) EnterFame(table, Entry(100 + 10 * i, "more" + std::to_string(i)));
  ASSERT_EQ(table.size(), kFameSize);
  EXPECT_EQ(table.back().recording, "c");

  // The eleventh: below or equal to the tenth, it does not enter.
  std::vector<std::string> dropped;
  const std::vector<FameEntry> full = table;
  EXPECT_EQ(FameRank(table, 50), 0);
  EXPECT_EQ(EnterFame(table, Entry(50, "late"), &dropped), 0);
  EXPECT_EQ(EnterFame(table, Entry(49, "lower"), &dropped), 0);
  EXPECT_EQ(table, full);
  EXPECT_TRUE(dropped.empty());
  // Above it, it does, and the tenth's recording goes.
  EXPECT_EQ(EnterFame(table, Entry(51, "new"), &dropped), 9);
  EXPECT_EQ(table.back().recording, "a");
  EXPECT_EQ(dropped, std::vector<std::string>{"c"});
  EXPECT_EQ(EnterFame(table, Entry(1000, "best"), &dropped), 1);
  EXPECT_EQ(dropped, (std::vector<std::string>{"c", "a"}));
}

TEST(HallOfFame, TheTableAsText) {
  std::vector<FameEntry> table{Entry(300, "g-1.txt", "50% off\tall"), Entry(300, "g-2.txt", "Ann"),
                               Entry(10, "g-3.txt", "老人")};
  const std::string text = FormatFame(table);
  std::string error;
  EXPECT_EQ(ParseFame(text, &error), table) << error;
  EXPECT_EQ(text.substr(0, text.find('\n')), "# gorimon hall of fame, format 1");
  EXPECT_EQ(ParseFame(FormatFame({}), &error), std::vector<FameEntry>{});

  // What a damaged table looks like: each is refused, with the line at fault.
  const std::string first = "# gorimon hall of fame, format 1\n";
  struct Case {
    std::string text, error;
  } cases[] = {
      {"", "empty"},
      {"500\n", "line 1: not a hall of fame"},
      {first + "10\t1\t0\t0\t0\tid\n", "line 2: not an entry"},
      {first + "10\t1\t0\t0\t0\t../high-score\tAnn\n", "line 2: the recording's name '../high-score' is no plain file name"},
      {first + "10\t1\t0\t0\t0\tid\t\n", "line 2: no name"},
      {first + "10\t1\t0\t0\t0\tid\tA%4\n", "line 2: no name"},
      {first + "0\t1\t0\t0\t0\tid\tAnn\n", "line 2: a score of 0"},
      {first + "-5\t1\t0\t0\t0\tid\tAnn\n", "line 2: not an entry"},
      {first + "10\t1\t0\t0\t0\tid\tAnn\n20\t1\t0\t0\t0\tid2\tBo\n", "line 3: not in order"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseFame(c.text, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
  }
  std::string eleven = first;
  for (int i = 0; i < 11; ++i) eleven += "10\t1\t0\t0\t0\tid" + std::to_string(i) + "\tAnn\n";
  EXPECT_FALSE(ParseFame(eleven, &error));
  EXPECT_EQ(error, "line 12: more than 10 entries");
}

TEST(HallOfFame, LengthsAsAPlayerReadsThem) {
  EXPECT_EQ(FameLength(0), "0:00");
  EXPECT_EQ(FameLength(59'999), "0:59");
  EXPECT_EQ(FameLength(31 * 60'000 + 5'000), "31:05");
  EXPECT_EQ(FameLength(100 * 60'000), "100:00");
}

}  // namespace
}  // namespace gorimon
