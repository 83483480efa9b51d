// The window's hall of fame beside the high score: games ending at once in
// two processes, an old best game taken in on upgrade, a damaged table set
// aside; the command line and the settings that name the player.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/ended_games.h"
#include "host/options.h"
#include "host/player_name.h"
#include "host/settings.h"
#include "host/window/fame_commands.h"
#include "host/window/high_score_file.h"
#include "support.h"

namespace fs = std::filesystem;
using gorimon::EndedGame;
using gorimon::FameEntry;
using gorimon::HighScoreFile;

namespace {

struct Folder {
  fs::path path;
  explicit Folder(const fs::path& under = fs::temp_directory_path()) {
    std::string t = (under / "gorimon-fame-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~Folder() { fs::remove_all(path); }
};

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Recording(int score) { return "# a game of " + std::to_string(score) + "\n" + std::string(5000, 'x') + "\n"; }

EndedGame Ended(int score) { return {score, 2, 7000, 60000, [score] { return Recording(score); }}; }

std::vector<FameEntry> TableIn(const fs::path& dir) {
  std::string error;
  std::optional<std::vector<FameEntry>> table = gorimon::ParseFame(gorimon::test::Slurp(dir / "hall-of-fame.txt"), &error);
  EXPECT_TRUE(table) << error;
  return table.value_or(std::vector<FameEntry>());
}

// What the folder should hold: the table, each entry's recording with its
// game's text, nothing else (no recording that fell out, no leftover).
std::string Mismatch(const fs::path& dir, const std::vector<int>& scores, const std::vector<std::string>& others = {}) {
  const std::vector<FameEntry> table = TableIn(dir);
  std::vector<int> got;
  std::vector<std::string> files = others;
  files.push_back("hall-of-fame.txt");
  for (const FameEntry& e : table) {
    got.push_back(e.score);
    files.push_back(e.recording);
    if (gorimon::test::Slurp(dir / e.recording) != Recording(e.score)) return "the recording of " + e.recording;
  }
  std::sort(files.begin(), files.end());
  if (got != scores) {
    std::string s;
    for (int g : got) s += std::to_string(g) + " ";
    return "the table holds " + s;
  }
  if (Names(dir) != files) return "other files in the folder";
  return {};
}

// The facts of the last game in a recording that ended with `score`.
std::optional<gorimon::EndedGameFacts> Find(const std::string& recording, int score) {
  std::string error;
  std::optional<gorimon::EndedGameFacts> found;
  for (const auto& g : gorimon::EndedGames(recording, gorimon::test::SharedFont(), &error))
    if (g.score == score) found = g;
  return found;
}

}  // namespace

// Two games ending at once, in two processes, many rounds: into an empty
// table both enter; into a full one where only one of them fits, the
// better does, whichever writes first. The table is read again under the
// lock, so neither game's entry is lost to the other's write.
TEST(FameFile, TwoGamesEndingAtOnce) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // a bound, not a goal
  int rounds = 0;
  std::vector<std::string> wrong;
  for (; rounds < 60 && std::chrono::steady_clock::now() < until; ++rounds) {
    Folder dir;
    const fs::path kept = dir.path / "gorimon";
    const bool full = rounds % 2 == 1;
    std::vector<int> before;
    if (full) {
      // The ninth 130, the tenth 100: 150 enters, and 120 has no place next to it.
      fs::create_directories(kept);
      std::vector<FameEntry> table;
      for (int score : {1000, 900, 800, 700, 600, 500, 400, 300, 130, 100}) {
        table.push_back({score, 3, 1700000000, 1000, 0, "fame-old-" + std::to_string(score) + ".txt", "old"});
        Put(kept / table.back().recording, Recording(score));
      }
      Put(kept / "hall-of-fame.txt", gorimon::FormatFame(table));
    }
    const int scores[2] = {full ? 150 : 200, full ? 120 : 100};
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t games[2];
    for (int g = 0; g < 2; ++g) {
      games[g] = fork();
      ASSERT_GE(games[g], 0);
      if (games[g] == 0) {
        close(go[1]);
        char c;
        [[maybe_unused]] ssize_t n = read(go[0], &c, 1);  // both start together
        std::ostringstream warnings;
        HighScoreFile store((kept / "high-score").string(), warnings);
        store.setPlayerName("game " + std::to_string(g));
        store.enterFame(Ended(scores[g]));
        _exit(warnings.str().empty() ? 0 : 1);
      }
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : games) {
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) wrong.push_back("a game warned");
    }
    const std::string m = full ? Mismatch(kept, {1000, 900, 800, 700, 600, 500, 400, 300, 150, 130})
                               : Mismatch(kept, {200, 100});
    if (!m.empty()) wrong.push_back((full ? "full: " : "empty: ") + m);
  }
  EXPECT_GE(rounds, 10) << "too few rounds to mean much";
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << rounds << " rounds, first: " << wrong.front();
}

// Upgrading from the files of an earlier version: the stored high score
// and its best game become the first entry, replayed with the game's own
// code for its day, its start and its length, before this run can
// replace the best game.
TEST(FameFile, AnOldBestGameBecomesTheFirstEntry) {
  const std::string best = gorimon::test::Slurp(GORIMON_SOURCE_DIR "/tests/golden/gameover.txt");
  std::string error;
  const std::vector<gorimon::EndedGameFacts> games = gorimon::EndedGames(best, gorimon::test::SharedFont(), &error);
  ASSERT_FALSE(games.empty()) << error;
  EXPECT_EQ(games.front().startMs, 6917) << "the first Enter a menu took";
  // A kept best game runs up to the end of the game that set the score:
  // the last that ended in it.
  const gorimon::EndedGameFacts game = games.back();
  EXPECT_GT(game.startMs, games.front().startMs + games.front().lengthMs);
  EXPECT_GT(game.lengthMs, 0);
  EXPECT_GT(game.score, 0);

  struct Case {
    int stored;
    bool bestKept;
    bool replays;  // the stored score is a game's in it
  } cases[] = {{game.score, true, true}, {game.score + 10, true, false}, {game.score, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored) + (c.bestKept ? ", best kept" : ", no best game"));
    Folder dir;
    Put(dir.path / "high-score", std::to_string(c.stored) + "\n");
    if (c.bestKept) Put(dir.path / "best-game.txt", best);
    std::ostringstream warnings;
    HighScoreFile store((dir.path / "high-score").string(), warnings);
    store.setPlayerName("Ada");
    store.findGamesWith(Find);
    EXPECT_EQ(store.load(), c.stored) << "the high score is the high-score file's";
    EXPECT_EQ(warnings.str(), "");
    if (!c.bestKept || c.stored == 0) {
      EXPECT_FALSE(fs::exists(dir.path / "hall-of-fame.txt")) << "nothing to enter, nothing written";
      continue;
    }
    const std::vector<FameEntry> table = TableIn(dir.path);
    ASSERT_EQ(table.size(), 1u);
    const FameEntry& e = table[0];
    EXPECT_EQ(e.score, c.stored);
    EXPECT_EQ(e.name, "Ada");
    EXPECT_EQ(gorimon::test::Slurp(dir.path / e.recording), best);
    EXPECT_EQ(gorimon::test::Slurp(dir.path / "best-game.txt"), best) << "the best game stays where it was";
    if (c.replays) {
      EXPECT_EQ(e.day, game.day);
      EXPECT_EQ(e.startMs, game.startMs);
      EXPECT_EQ(e.lengthMs, game.lengthMs);
    } else {
      EXPECT_EQ(e.day, 0) << "unknown, not made up";
      EXPECT_EQ(e.lengthMs, 0);
      EXPECT_EQ(e.startMs, 0);
    }
    // Once only: a table in place is never rebuilt from the best game.
    HighScoreFile again((dir.path / "high-score").string(), warnings);
    again.load();
    EXPECT_EQ(TableIn(dir.path), table);
  }
}

// A table that is no table: one warning, the file kept aside under a name
// of its own (never over another kept aside), the high score read as
// ever, and the next game begins a new table.
TEST(FameFile, ADamagedTableIsSetAside) {
  Folder dir;
  const fs::path score = dir.path / "high-score";
  Put(score, "500\n");
  const std::string damaged[] = {"# gorimon hall of fame, format 1\n12\tnot a number\n", std::string("\0\1\2binary", 9)};
  for (const std::string& text : damaged) {
    Put(dir.path / "hall-of-fame.txt", text);
    std::ostringstream warnings;
    HighScoreFile store(score.string(), warnings);
    EXPECT_EQ(store.load(), 500);
    store.enterFame(Ended(40));
    store.enterFame(Ended(30));
    const std::string said = warnings.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("is no hall of fame"), std::string::npos) << said;
    EXPECT_NE(said.find("kept as"), std::string::npos) << said;
    EXPECT_EQ(TableIn(dir.path).size(), 2u) << "a new table, begun by the games that ended";
  }
  std::vector<std::string> aside;
  for (const std::string& name : Names(dir.path))
    if (name.rfind("hall-of-fame.txt.damaged-", 0) == 0) aside.push_back(gorimon::test::Slurp(dir.path / name));
  std::sort(aside.begin(), aside.end());
  std::vector<std::string> want(std::begin(damaged), std::end(damaged));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(aside, want) << "each kept as it was, neither over the other";
  EXPECT_EQ(gorimon::test::Slurp(score), "500\n") << "the high score untouched";
}

// The command line's hall of fame: ranks after --watch-best and --submit
// only where a number follows, names checked by the players' rule.
TEST(FameFile, CommandLines) {
  using gorimon::Options;
  struct Case {
    std::vector<std::string> args;
    Options::Mode mode;  // Help: refused
    int rank;
    const char* said;  // the message, or the name kept
  } cases[] = {
      {{"--scores"}, Options::Scores, 1, ""},
      {{"--watch-best"}, Options::Watch, 1, ""},
      {{"--watch-best", "3"}, Options::Watch, 3, ""},
      {{"--watch-best", "3", "--scale", "2"}, Options::Watch, 3, ""},
      {{"--watch-best", "--scale", "2"}, Options::Watch, 1, ""},
      {{"--watch-best", "0"}, Options::Help, 1, "a place in the hall of fame"},
      {{"--watch-best", "99999999999999999999"}, Options::Help, 1, "a place in the hall of fame"},
      {{"--watch-best", "3x"}, Options::Help, 1, "unknown option '3x'"},
      {{"--submit", "http://127.0.0.1:8000"}, Options::Submit, 1, ""},
      {{"--submit", "https://board.example/", "4", "--name", " Ada "}, Options::Submit, 4, "Ada"},
      {{"--submit", "file:///etc/passwd"}, Options::Help, 1, "http:// or https://"},
      {{"--submit", "gopher://x"}, Options::Help, 1, "http:// or https://"},
      {{"--submit"}, Options::Help, 1, "needs a value"},
      {{"--name", "\xe3\x81\x94\xe3\x82\x8a\xe3\x82\x82\xe3\x82\x93"}, Options::Window, 1, "\xe3\x81\x94\xe3\x82\x8a\xe3\x82\x82\xe3\x82\x93"},
      {{"--name", "seventeen chars!!"}, Options::Help, 1, "--name"},
      {{"--name", "a\tb"}, Options::Help, 1, "--name"},
      {{"--name", ""}, Options::Help, 1, "--name needs"},
      {{"--scores", "--replay", "s"}, Options::Help, 1, "one at a time"},
      {{"--scores", "--scale", "2"}, Options::Help, 1, "open no window"},
      {{"--submit", "http://h", "--watch", "r"}, Options::Help, 1, "one at a time"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    Options o;
    std::string error;
    const bool ok = gorimon::ParseOptions(c.args, &o, &error);
    EXPECT_EQ(ok, c.mode != Options::Help) << line << "-> " << error;
    if (!ok) {
      EXPECT_NE(error.find(c.said), std::string::npos) << line << "-> " << error;
      continue;
    }
    EXPECT_EQ(o.mode, c.mode) << line;
    EXPECT_EQ(o.fameRank, c.rank) << line;
    EXPECT_EQ(o.name, c.said) << line;
  }
}

// The name new entries are kept under: the first good one of --name, the
// settings' name, the account's.
TEST(FameFile, ThePlayersName) {
  std::string warning;
  EXPECT_EQ(gorimon::ReadSettings("name = Ada Lovelace\n", &warning).name, "Ada Lovelace");
  EXPECT_EQ(warning, "");
  EXPECT_EQ(gorimon::ReadSettings("name =\n", &warning).name, "");
  EXPECT_EQ(warning, "");
  EXPECT_EQ(gorimon::ReadSettings("name = far too long a name for a board\n", &warning).name, "");
  EXPECT_NE(warning.find("name takes"), std::string::npos) << warning;
  gorimon::Settings named;
  named.name = "Bo";
  EXPECT_NE(gorimon::WriteSettings(named).find("\nname = Bo\n"), std::string::npos);

  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  std::string account = pw->pw_gecos ? pw->pw_gecos : "";
  account = account.substr(0, account.find(','));
  std::string shown, why;
  if (!gorimon::NormalisePlayerName(account, &shown, &why)) shown = pw->pw_name;
  gorimon::Options given;
  given.name = "Cy";
  gorimon::Settings bad;
  bad.name = std::string(40, 'x');  // as a settings file could not give it, still refused
  EXPECT_EQ(gorimon::PlayerName(given, named), "Cy");
  EXPECT_EQ(gorimon::PlayerName(gorimon::Options(), named), "Bo");
  EXPECT_EQ(gorimon::PlayerName(gorimon::Options(), gorimon::Settings()), shown);
  EXPECT_EQ(gorimon::PlayerName(gorimon::Options(), bad), shown);
}
