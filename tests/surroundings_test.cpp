// The real executable against hostile surroundings: endless or unreadable
// scripts, outputs that name the user's own files, full disks, closed
// streams, an X display that cannot be reached.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support.h"

using gorimon::test::Slurp;

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

// A fresh folder per test, removed afterwards.
struct Folder {
  std::string dir;
  Folder() {
    std::string tmpl = testing::TempDir() + "gorimon-surroundings-XXXXXX";
    dir = mkdtemp(tmpl.data());
  }
  ~Folder() { std::system(("rm -rf " + dir).c_str()); }
  std::string operator/(const std::string& name) const { return dir + "/" + name; }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(*this / name, std::ios::binary) << text;
    return *this / name;
  }
};

// Runs the game with `args` (shell words) under a time limit; standard output
// and error are caught unless `args` redirects them itself.
Outcome Game(const Folder& f, const std::string& args, const std::string& env = "",
             const std::string& exe = GORIMON_BINARY) {
  std::string out = f / "stdout.txt", err = f / "stderr.txt";
  std::string cmd = "cd " + f.dir + " && " + env + " timeout 20 " + exe + " " + args;
  if (args.find(">") == std::string::npos) cmd += " >" + out;
  cmd += " 2>" + err;
  int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

bool Has(const std::string& text, const std::string& words) { return text.find(words) != std::string::npos; }

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST(Surroundings, EndlessOrHugeLinesStopAtOnce) {
  Folder f;
  // One line of 100 MB is refused at its first 4 KB: the file is never read whole.
  std::string huge = f / "huge.txt";
  ASSERT_EQ(std::system(("head -c 100000000 /dev/zero | tr '\\0' x >" + huge).c_str()), 0);
  struct Case {
    std::string script;
    const char* where;
  } cases[] = {{"/dev/zero", "/dev/zero:1:"}, {huge, "huge.txt:1:"}, {"- </dev/zero", "<stdin>:1:"}};
  for (const Case& c : cases) {
    Outcome r = Game(f, "--replay " + c.script + " --trace -");
    EXPECT_EQ(r.status, 2) << c.script << ": " << r.err;
    EXPECT_TRUE(Has(r.err, c.where)) << r.err;
    EXPECT_TRUE(Has(r.err, "longer than 4096 bytes")) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(Surroundings, UnreadableScriptsSayWhy) {
  Folder f;
  struct Case {
    std::string script;
    const char* reason;
  } cases[] = {
      {f.dir, "Is a directory"},
      {"- <" + f.dir, "Is a directory"},
      {"/proc/self/mem", "Input/output error"},  // reading address 0 fails
      {f / "missing.txt", "No such file or directory"},
  };
  for (const Case& c : cases) {
    Outcome r = Game(f, "--replay " + c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_TRUE(Has(r.err, c.reason)) << c.script << ": " << r.err;
    EXPECT_FALSE(Has(r.err, ":0:")) << r.err;
    EXPECT_FALSE(Has(r.err, "no 'end'")) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
  }
}

TEST(Surroundings, TimesBeyondTheLimitAreOutOfRange) {
  Folder f;
  // Accepted, that end lies 285,000 virtual years away: decades of real time.
  std::string script = f.write("far.txt", "6200 key Space\n9007199254740992 end\n");
  Outcome r = Game(f, "--replay " + script);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.err, "far.txt:2:")) << r.err;
  EXPECT_TRUE(Has(r.err, "out of range")) << r.err;
  EXPECT_TRUE(Has(r.err, "4294967295")) << r.err;
}

TEST(Surroundings, OutputsNeverOverwriteTheScriptOrEachOther) {
  Folder f;
  const std::string text = "0 shot " + (f / "title.png") + "\n10 end\n";
  std::string script = f.write("s.txt", text);
  ASSERT_EQ(symlink(script.c_str(), (f / "link.txt").c_str()), 0);
  ASSERT_EQ(link(script.c_str(), (f / "hard.txt").c_str()), 0);
  struct Case {
    std::string args;
    const char* words;
  } cases[] = {
      {"--replay s.txt --trace s.txt", "is the replay script"},
      {"--replay s.txt --trace ./s.txt", "is the replay script"},
      {"--replay s.txt --trace link.txt", "is the replay script"},
      {"--replay link.txt --trace hard.txt", "is the replay script"},
      {"--replay - --trace s.txt <s.txt", "is the replay script"},
      {"--replay s.txt --trace title.png", "is also the trace"},
      {"--replay s.txt --trace - >title.png", "is also the trace"},
  };
  for (const Case& c : cases) {
    f.write("s.txt", text);  // the same file: the links still name it
    Outcome r = Game(f, c.args);
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.err;
    EXPECT_TRUE(Has(r.err, c.words)) << c.args << ": " << r.err;
    EXPECT_EQ(Slurp(script), text) << c.args;
    EXPECT_FALSE(Has(Slurp(f / "title.png"), "\"t\":")) << c.args;  // nothing written
    std::remove((f / "title.png").c_str());
  }
  // A shot naming the script is refused the same way, before anything runs.
  std::string self = f.write("self.png", "0 shot self.png\n10 end\n");
  Outcome r = Game(f, "--replay self.png --trace t.txt");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(Has(r.err, "is the replay script")) << r.err;
  EXPECT_EQ(Slurp(self), "0 shot self.png\n10 end\n");
  struct stat st;
  EXPECT_NE(stat((f / "t.txt").c_str(), &st), 0) << "the refused run left a trace file";

  Outcome empty = Game(f, "--replay s.txt --trace ''");
  EXPECT_EQ(empty.status, 2);
  EXPECT_TRUE(Has(empty.err, "--trace needs a file name")) << empty.err;
}

TEST(Surroundings, OutputErrorsAreReportedWithTheReason) {
  Folder f;
  struct Case {
    std::string args;
    const char* words;
  } cases[] = {
      {"--help >/dev/full", "No space left on device"},
      {"--version >/dev/full", "No space left on device"},
      {"--help >&-", "Bad file descriptor"},
      {"--version >&-", "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    Outcome r = Game(f, c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_TRUE(Has(r.err, c.words)) << c.args << ": " << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
  }

  // A shot that cannot be written: one line of ours, with the reason.
  ASSERT_EQ(symlink("/dev/full", (f / "full.png").c_str()), 0);
  f.write("shot.txt", "0 shot full.png\n10 end\n");
  Outcome r = Game(f, "--replay shot.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "full.png")) << r.err;
  EXPECT_TRUE(Has(r.err, "No space left on device")) << r.err;
  EXPECT_EQ(Lines(r.err), 1) << r.err;

  // A trace that cannot be written stops the run at once: the shot an hour
  // later is never taken.
  f.write("long.txt", "3600000 shot late.png\n3600001 end\n");
  for (const char* trace : {"--trace /dev/full", "--trace - >/dev/full"}) {
    r = Game(f, std::string("--replay long.txt ") + trace);
    EXPECT_EQ(r.status, 1) << trace;
    EXPECT_TRUE(Has(r.err, "No space left on device")) << trace << ": " << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    struct stat st;
    EXPECT_NE(stat((f / "late.png").c_str(), &st), 0) << trace << ": the run went on";
  }
}

TEST(Surroundings, AnUnreachableDisplayIsNamed) {
  Folder f;
  // No X server listens on display 4242; the Wayland variables are gone, so
  // no other display could stand in.
  Outcome r = Game(f, "", "env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY=:4242");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("gorimon: ", 0), 0u) << "a stray line before ours: " << r.err;
  EXPECT_TRUE(Has(r.err, ":4242")) << r.err;
  EXPECT_FALSE(Has(r.err, "is DISPLAY set")) << r.err;
  EXPECT_EQ(Lines(r.err), 1) << r.err;
}

// The window's outputs follow the replay's rules, before any window opens:
// a recording and a trace that are one file are refused and left as they
// were, and one that cannot be written is named.
TEST(Surroundings, TheWindowsOutputsNeverOverwriteEachOther) {
  Folder f;
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME=" + f.dir;
  Outcome same = Game(f, "--record same.txt --trace same.txt", noDisplay);
  EXPECT_EQ(same.status, 2) << same.err;
  EXPECT_TRUE(Has(same.err, "is also the recording")) << same.err;
  struct stat st;
  EXPECT_NE(stat((f / "same.txt").c_str(), &st), 0) << "a file made only to be refused stays";

  f.write("mine.txt", "my own words\n");
  ASSERT_EQ(symlink((f / "mine.txt").c_str(), (f / "link.txt").c_str()), 0);
  Outcome linked = Game(f, "--record mine.txt --trace link.txt", noDisplay);
  EXPECT_EQ(linked.status, 2) << linked.err;
  EXPECT_EQ(Slurp(f / "mine.txt"), "my own words\n");

  Outcome unwritable = Game(f, "--record no/such/folder/r.txt", noDisplay);
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_TRUE(Has(unwritable.err, "cannot write the recording no/such/folder/r.txt")) << unwritable.err;
  EXPECT_EQ(Lines(unwritable.err), 1) << unwritable.err;
}
