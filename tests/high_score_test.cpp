// The high score kept between runs: what a stored file gives at start-up,
// how saving survives broken files, failed writes, crashed writers and a
// second game saving at the same time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bot.h"
#include "host/web/page_high_score.h"
#include "host/window/high_score_file.h"
#include "support.h"

namespace fs = std::filesystem;
using gorimon::HighScoreFile;
using gorimon::HighScoreKeeper;

namespace {

// A fresh folder for one test, removed afterwards.
struct Folder {
  fs::path path;
  explicit Folder(const fs::path& under = fs::temp_directory_path()) {
    std::string t = (under / "gorimon-hs-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~Folder() { fs::remove_all(path); }
};

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string Get(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(HighScore, WhatAStoredFileGives) {
  struct Case {
    const char* name;
    std::string content;  // written as the file unless `missing`
    bool missing;
    int score;
    bool warns;
  } cases[] = {
      {"missing", "", true, 0, false},
      {"plain", "1230\n", false, 1230, false},
      {"no newline, blanks", " 40 \r\n", false, 40, false},
      {"zero", "0\n", false, 0, false},
      {"largest", "999999999\n", false, 999999999, false},
      {"empty", "", false, 0, true},
      {"words", "lots\n", false, 0, true},
      {"negative", "-50\n", false, 0, true},
      {"two numbers", "12 34\n", false, 0, true},
      {"fraction", "12.5\n", false, 0, true},
      {"absurd", "1000000000\n", false, 0, true},
      {"huge", "99999999999999999999999999\n", false, 0, true},
      {"binary", std::string("12\0\xff", 4), false, 0, true},
      {"a megabyte of sevens", std::string(1 << 20, '7'), false, 0, true},
  };
  for (const Case& c : cases) {
    Folder dir;
    fs::path file = dir.path / "gorimon" / "high-score";
    if (!c.missing) {
      fs::create_directories(file.parent_path());
      Put(file, c.content);
    }
    std::ostringstream warnings;
    HighScoreFile store(file.string(), warnings);
    EXPECT_EQ(store.load(), c.score) << c.name;
    EXPECT_EQ(Lines(warnings.str()), c.warns ? 1 : 0) << c.name << ": " << warnings.str();
    if (c.warns) {
      EXPECT_NE(warnings.str().find(file.string()), std::string::npos) << c.name;
    }

    // A broken file stays as it was until a real score beats 0.
    store.save(0);
    EXPECT_EQ(fs::exists(file), !c.missing) << c.name;
    if (!c.missing) {
      EXPECT_EQ(Get(file), c.content) << c.name;
    }
    const int next = std::min(c.score + 10, gorimon::kMaxHighScore);
    store.save(c.score + 10);
    EXPECT_EQ(Get(file), next > c.score ? std::to_string(next) + "\n" : c.content) << c.name;
    EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"high-score"}) << c.name;
    EXPECT_EQ(Lines(warnings.str()), c.warns ? 1 : 0) << c.name << ": " << warnings.str();
  }
}

TEST(HighScore, SavesOnlyWhatBeatsTheStoredScore) {
  Folder dir;
  fs::path file = dir.path / "a" / "b" / "high-score";
  std::ostringstream warnings;
  HighScoreFile store(file.string(), warnings);
  EXPECT_EQ(store.load(), 0);
  EXPECT_FALSE(fs::exists(file.parent_path()));  // reading creates nothing
  store.save(120);
  EXPECT_EQ(Get(file), "120\n");
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  store.save(90);
  EXPECT_EQ(Get(file), "120\n");
  // Another game stored more meanwhile: a lower score never replaces it.
  Put(file, "500\n");
  store.save(300);
  EXPECT_EQ(Get(file), "500\n");
  store.save(510);
  EXPECT_EQ(Get(file), "510\n");
  EXPECT_EQ(warnings.str(), "");
}

TEST(HighScore, AWriterThatDiedBeforeItsRenameLeavesTheOldScore) {
  Folder dir;
  fs::path file = dir.path / "high-score";
  Put(file, "1230\n");
  Put(dir.path / "high-score.tmp-Ab12Cd", "99");  // flushed halfway, never renamed
  std::ostringstream warnings;
  HighScoreFile store(file.string(), warnings);
  EXPECT_EQ(store.load(), 1230);
  store.save(1240);
  EXPECT_EQ(Get(file), "1240\n");
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"high-score"});  // the leftover is cleared
  EXPECT_EQ(warnings.str(), "");
}

TEST(HighScore, AFailedWriteKeepsTheOldScoreAndWarnsOnce) {
  Folder dir;
  fs::path file = dir.path / "high-score";
  Put(file, "1230\n");
  std::ostringstream warnings;
  HighScoreFile store(file.string(), warnings);
  ASSERT_EQ(store.load(), 1230);
  // A disk that fills after two bytes: the write stops halfway.
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tiny = old;
  tiny.rlim_cur = 2;
  sighandler_t was = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tiny);
  store.save(99990);
  store.save(99990);  // at exit, the same again
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, was);
  EXPECT_EQ(Get(file), "1230\n");
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"high-score"});
  EXPECT_EQ(Lines(warnings.str()), 1) << warnings.str();
  store.save(99990);  // room again
  EXPECT_EQ(Get(file), "99990\n");
}

TEST(HighScore, AFolderThatCannotBeMadeCostsOnlyTheSaving) {
  Folder dir;
  Put(dir.path / "state", "a file where the folder should be");
  fs::path file = dir.path / "state" / "gorimon" / "high-score";
  std::ostringstream warnings;
  HighScoreFile store(file.string(), warnings);
  EXPECT_EQ(store.load(), 0);
  EXPECT_EQ(warnings.str(), "");
  store.save(100);
  store.save(200);
  EXPECT_EQ(Lines(warnings.str()), 1) << warnings.str();
  EXPECT_NE(warnings.str().find("Not a directory"), std::string::npos) << warnings.str();
}

TEST(HighScore, TwoGamesSavingAtOnceNeverLowerIt) {
  Folder dir;
  fs::path file = dir.path / "high-score";
  // Four games, each saving its own rising scores; game g's scores lie
  // between g * 1000 and g * 1000 + 400, so the late saves of low games race
  // the early saves of high ones.
  std::vector<pid_t> games;
  for (int g = 0; g < 4; ++g) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::ostringstream warnings;
      HighScoreFile store(file.string(), warnings);
      store.load();
      for (int i = 1; i <= 40; ++i) store.save(g * 1000 + i * 10);
      _exit(warnings.str().empty() ? 0 : 1);
    }
    games.push_back(pid);
  }
  // Meanwhile the stored score only ever rises, and is always whole.
  int seen = 0, lowered = 0, broken = 0, running = 4;
  while (running > 0) {
    std::string text = Get(file);
    if (!text.empty()) {
      char* end = nullptr;
      long v = std::strtol(text.c_str(), &end, 10);
      if (std::string(end) != "\n") ++broken;
      if (v < seen) ++lowered;
      seen = std::max(seen, static_cast<int>(v));
    }
    for (pid_t& pid : games) {
      int status = 0;
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --running;
      }
    }
  }
  EXPECT_EQ(lowered, 0);
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(Get(file), "3400\n");
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"high-score"});
}

// Two games ending at once, a few hundred times, each storing its score
// with its recording as the best game, then keeping its last game: the best
// game kept is always the higher score's, and neither game's files are
// swept away under it (the sweep once took the other game's temporary file
// mid-write). In memory where the system has a folder there (/dev/shm):
// the same locks and renames, without the disk's flushes, so more rounds
// race (the old way lost one round in ten there, one in fifty on a disk).
TEST(HighScore, TwoGamesKeepingTheirRecordingsAtOnce) {
  auto recording = [](int game) {
    return "# game " + std::to_string(game) + "\n" + std::string(20000, game ? 'b' : 'a') + "\n";
  };
  std::error_code shm;
  const fs::path under = fs::is_directory("/dev/shm", shm) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                            : fs::temp_directory_path();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // a bound, not a goal
  int rounds = 0, wrongBest = 0, wrongLast = 0, warned = 0, leftovers = 0;
  for (; rounds < 300 && std::chrono::steady_clock::now() < until; ++rounds) {
    Folder dir(under);
    const fs::path file = dir.path / "gorimon" / "high-score";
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
        HighScoreFile store(file.string(), warnings);
        store.load();
        store.keepBestWith(gorimon::kBestGameName, [&] { return recording(g); });
        store.save(100 * (g + 1));
        store.keep(gorimon::kLastGameName, recording(g));
        _exit(warnings.str().empty() ? 0 : 1);
      }
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : games) {
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++warned;
    }
    const fs::path kept = file.parent_path();
    if (Get(file) != "200\n" || Get(kept / gorimon::kBestGameName) != recording(1)) ++wrongBest;
    const std::string last = Get(kept / gorimon::kLastGameName);
    if (last != recording(0) && last != recording(1)) ++wrongLast;
    if (Names(kept) != std::vector<std::string>{"best-game.txt", "hall-of-fame.txt", "high-score", "last-game.txt"})
      ++leftovers;
  }
  EXPECT_GE(rounds, 50) << "too few rounds to mean much";
  EXPECT_EQ(wrongBest, 0) << "of " << rounds << " rounds";
  EXPECT_EQ(wrongLast, 0) << "of " << rounds << " rounds";
  EXPECT_EQ(warned, 0) << "games that warned, of " << rounds << " rounds";
  EXPECT_EQ(leftovers, 0) << "of " << rounds << " rounds";
}

// The sweep takes only temporary files nobody writes: a writer holds a lock
// on its own until it has its name.
TEST(HighScore, TheSweepLeavesAFileBeingWrittenAlone) {
  Folder dir;
  const fs::path held = dir.path / "last-game.txt.tmp-Held01", dead = dir.path / "last-game.txt.tmp-Dead01";
  Put(held, "half of a recording");
  Put(dead, "what a game that died left");
  const int fd = open(held.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  std::ostringstream warnings;
  HighScoreFile store((dir.path / "high-score").string(), warnings);
  EXPECT_TRUE(store.keep(gorimon::kLastGameName, "10 end\n"));
  EXPECT_EQ(Names(dir.path), (std::vector<std::string>{"last-game.txt", "last-game.txt.tmp-Held01"}));
  close(fd);
  EXPECT_TRUE(store.keep(gorimon::kLastGameName, "20 end\n"));  // its writer is gone now
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"last-game.txt"});
  EXPECT_EQ(Get(dir.path / "last-game.txt"), "20 end\n");
  EXPECT_EQ(warnings.str(), "");
}

TEST(HighScore, KeptAsAGameEndsAndAtExitNeverDuringPlay) {
  Folder dir;
  fs::path file = dir.path / "high-score";
  std::ostringstream warnings;
  HighScoreFile store(file.string(), warnings);
  store.load();
  HighScoreKeeper keeper(store);
  gorimon::test::RecordingSound sound;
  gorimon::GameSession session(gorimon::test::SharedFont(), sound, nullptr);
  const gorimon::TForm1& f = session.form();
  int ends = 0, writesInPlay = 0;
  bool ended = false;
  std::string stored;
  session.afterHandler = [&](const char*) {  // the window host's loop, once a handler
    keeper.update(f.GameEnded(), f.highScore);
    std::string now = fs::exists(file) ? Get(file) : "";
    if (f.GameEnded() && !ended) {
      ++ends;
      EXPECT_EQ(now, std::to_string(f.highScore) + "\n") << "game " << ends;
    } else if (now != stored) {
      ++writesInPlay;
    }
    ended = f.GameEnded();
    stored = now;
  };
  gorimon::test::RecordBotGame(session, 30 * 60 * 1000);
  EXPECT_GE(ends, 2);
  EXPECT_EQ(writesInPlay, 0);
  keeper.exiting(f.highScore);
  EXPECT_EQ(Get(file), std::to_string(f.highScore) + "\n");
  EXPECT_EQ(warnings.str(), "");
}

TEST(HighScore, WhereItLives) {
  struct Case {
    const char* state;  // nullptr: unset
    const char* home;
    std::string path;
  } cases[] = {
      {"/tmp/st", "/home/p", "/tmp/st/gorimon/high-score"},
      {nullptr, "/home/p", "/home/p/.local/state/gorimon/high-score"},
      {"", "/home/p", "/home/p/.local/state/gorimon/high-score"},
      {"relative/st", "/home/p", "/home/p/.local/state/gorimon/high-score"},  // ignored, as the rules say
  };
  std::string oldState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  bool hadState = std::getenv("XDG_STATE_HOME") != nullptr;
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    if (c.state)
      setenv("XDG_STATE_HOME", c.state, 1);
    else
      unsetenv("XDG_STATE_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(HighScoreFile::DefaultPath(), c.path) << (c.state ? c.state : "(unset)");
  }
  if (hadState)
    setenv("XDG_STATE_HOME", oldState.c_str(), 1);
  else
    unsetenv("XDG_STATE_HOME");
  setenv("HOME", oldHome.c_str(), 1);
}

// The page keeps it in the browser's storage by the same rules: here a
// storage of one value that may refuse to write.
TEST(HighScore, ThePagesStorage) {
  struct Storage {
    std::optional<std::string> value;
    bool refuses = false;
    int writes = 0;
  };
  auto make = [](Storage& s, std::ostream& warnings) {
    return gorimon::PageHighScore([&s] { return s.value; },
                                  [&s](const std::string& text) {
                                    if (s.refuses) return false;
                                    s.value = text;
                                    ++s.writes;
                                    return true;
                                  },
                                  warnings);
  };
  struct Case {
    std::optional<std::string> stored;
    int loaded;
    bool warns;
  } cases[] = {
      {std::nullopt, 0, false},
      {"1230", 1230, false},
      {" 70\n", 70, false},
      {"0", 0, false},
      {"999999999", 999999999, false},  //
      {"", 0, true},
      {"junk", 0, true},
      {"-10", 0, true},
      {"12.5", 0, true},
      {"1e9", 0, true},
      {"1000000000", 0, true},
      {"99999999999999999999", 0, true},
  };
  for (const Case& c : cases) {
    Storage s{c.stored};
    std::ostringstream warnings;
    auto store = make(s, warnings);
    EXPECT_EQ(store.load(), c.loaded) << c.stored.value_or("(nothing)");
    EXPECT_EQ(Lines(warnings.str()), c.warns ? 1 : 0) << warnings.str();
    store.save(c.loaded);  // nothing new: no write, a broken value stays
    EXPECT_EQ(s.writes, 0);
    EXPECT_EQ(s.value, c.stored);
  }

  Storage s{"junk"};
  std::ostringstream warnings;
  auto store = make(s, warnings);
  store.load();
  store.save(40);  // a real score replaces the broken value
  EXPECT_EQ(s.value, "40");
  store.save(30);
  EXPECT_EQ(s.value, "40");
  s.value = "90";  // another page of the game did better meanwhile
  store.save(60);
  EXPECT_EQ(s.value, "90");
  store.save(80);
  EXPECT_EQ(s.writes, 1);
  store.save(2'000'000'000);  // kept as the most a load accepts
  EXPECT_EQ(s.value, "999999999");
  EXPECT_EQ(Lines(warnings.str()), 1) << warnings.str();  // for "junk" only

  Storage refusing{std::nullopt, true};
  std::ostringstream refusals;
  auto kept = make(refusing, refusals);
  kept.load();
  kept.save(10);
  kept.save(20);
  EXPECT_EQ(refusing.value, std::nullopt);
  EXPECT_EQ(Lines(refusals.str()), 1) << refusals.str();  // one warning however many saves fail
}
