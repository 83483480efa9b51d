// Replay mode: the script language, the trace, screenshots, exit codes.
#include "host/replay/replay.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bot.h"
#include "platform/png.h"
#include "support.h"

using gorimon::test::Slurp;

using gorimon::ParseScript;
using gorimon::ScriptError;
using gorimon::ScriptLine;

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "gorimon_" + std::to_string(getpid()) + "_" + name;
}

// Runs the real executable on a script.
Outcome Replay(const std::string& script, const std::string& extra = "--trace -") {
  std::string in = TempPath("script.txt"), out = TempPath("out.txt"), err = TempPath("err.txt");
  std::ofstream(in, std::ios::binary) << script;
  std::string cmd = std::string(GORIMON_BINARY) + " --replay " + in + " " + extra + " >" + out + " 2>" + err;
  int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

}  // namespace

TEST(Script, BadScriptsNameTheLine) {
  struct Case {
    std::string script;
    int line;
    const char* words;
  } cases[] = {
      {"0 jump\n1 end\n", 1, "unknown verb"},
      {"0 key Tab\n1 end\n", 1, "unknown key"},
      {"0 key 256\n1 end\n", 1, "unknown key"},
      {"0 key -1\n1 end\n", 1, "unknown key"},
      {"0 down Home\n1 end\n", 1, "unknown key"},
      {"0 up\n1 end\n", 1, "needs an argument"},
      {"0 focus maybe\n1 end\n", 1, "focus takes"},
      {"0 shot picture.bmp\n1 end\n", 1, "must end in .png"},
      {"0 key Enter Space\n1 end\n", 1, "too many arguments"},
      {"0 end now\n", 1, "too many arguments"},
      {"# fine\n\n1.5 key Enter\n2 end\n", 3, "not a whole number"},
      {"-4 key Enter\n2 end\n", 1, "not a whole number"},
      {"99999999999999999999 end\n", 1, "out of range"},
      {"4294967296 end\n", 1, "out of range (at most 4294967295 ms"},
      {"6200 key Space\n9007199254740992 end\n", 2, "out of range"},
      {"1e3 end\n", 1, "not a whole number"},
      {"0 key Esc\n" + std::string(4097, '#') + "\n1 end\n", 2, "longer than 4096 bytes"},
      {"0 shot " + std::string(5000, 'a') + ".png\n1 end\n", 1, "longer than 4096 bytes"},
      {"10 key Esc\n9 key Esc\n20 end\n", 2, "earlier than the line before"},
      {"0 key Esc\n", 2, "no 'end'"},
      {"", 1, "no 'end'"},
      {"5 end\n6 key Esc\n", 2, "nothing may follow"},
      {"5\n6 end\n", 1, "a verb must follow"},
      {"0 \x01\xff\xfe garbage\n1 end\n", 1, "unknown verb"},
      // What the words alone would misname: the line ends, the encoding, a
      // line that forgot its time, a key's spelling.
      {"0 key Enter\r5000 end\r", 1, "the lines end in a carriage return (CR) alone; end each line with LF or CR LF"},
      {"# notes\r0 key Enter\r5000 end\r", 1, "carriage return (CR) alone"},
      {"# first\n0 key Enter\r\n5 key\rEnter\r\n6 end\r\n", 3, "carriage return (CR) alone"},
      {[] {
         std::string s;
         for (int i = 0; i < 500; ++i) s += std::to_string(i) + " key Space\r";
         return s + "9999 end\r";
       }(),
       1, "carriage return (CR) alone"},
      {std::string("\xEF\xBB\xBF") + "0 key Enter\n5 end\n", 1, "starts with a byte order mark"},
      {std::string("\xFF\xFE", 2) + std::string("0\0 \0e\0n\0d\0\n\0", 12), 1,
       "NUL byte; a script is plain text (ASCII or UTF-8), not UTF-16"},
      {"key Enter\n5 end\n", 1, "the line starts with 'key': the time in ms comes first"},
      {"0 key enter\n5 end\n", 1, "unknown key 'enter' (Enter, Space, Esc, or a character code 0 to 255)"},
      {"0 down left\n5 end\n", 1, "unknown key 'left' (Left, Right, Up, Down, KP2, KP4, KP6 or KP8)"},
      {"10 key Esc\n9 key Esc\n20 end\n", 2, "the time 9 is earlier than the line before (10)"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.script);
    std::vector<ScriptLine> lines;
    ScriptError error;
    ASSERT_FALSE(ParseScript(in, &lines, &error)) << c.script.substr(0, 80);
    EXPECT_EQ(error.lineNumber, c.line) << c.script.substr(0, 80);
    EXPECT_NE(error.message.find(c.words), std::string::npos) << c.script.substr(0, 80) << " -> " << error.message;
  }
}

TEST(Script, LimitsHoldAtTheirEdges) {
  // The longest line and the latest time that are still good.
  std::string comment = "# " + std::string(4094, '-');
  std::istringstream in(comment + "\n4294967295 end\n");
  std::vector<ScriptLine> lines;
  ScriptError error;
  ASSERT_TRUE(ParseScript(in, &lines, &error)) << error.message;
  EXPECT_EQ(lines.back().t, 4294967295);
}

namespace {

// Any number of newlines, then a tail, without holding them all at once.
class Newlines : public std::streambuf {
 public:
  Newlines(uint64_t count, std::string tail) : left_(count), tail_(std::move(tail)) {}

 private:
  int_type underflow() override {
    if (left_ > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(left_, block_.size()));
      left_ -= n;
      setg(block_.data(), block_.data(), block_.data() + n);
    } else if (!tail_.empty()) {
      shown_ = std::move(tail_);
      tail_.clear();
      setg(shown_.data(), shown_.data(), shown_.data() + shown_.size());
    } else {
      return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
  }
  std::vector<char> block_ = std::vector<char>(1 << 16, '\n');
  uint64_t left_;
  std::string tail_, shown_;
};

}  // namespace

TEST(Script, LineNumbersGoPastTwoBillion) {
  // 2^31 blank lines: an int line counter would overflow here.
  const uint64_t blank = uint64_t(1) << 31;
  Newlines source(blank, "5 end\n6 key Esc\n");
  std::istream in(&source);
  std::vector<ScriptLine> lines;
  ScriptError error;
  ASSERT_FALSE(ParseScript(in, &lines, &error));
  EXPECT_EQ(static_cast<uint64_t>(error.lineNumber), blank + 2) << error.message;
  EXPECT_NE(error.message.find("nothing may follow"), std::string::npos) << error.message;
}

TEST(Script, GoodScript) {
  std::istringstream in(
      "# comment\n  \n0\tkey\tEnter\r\n10 key 97\n10 down KP8\n20 up Left\n30 focus off\n40 shot a.png\n50 end\n"
      "   # trailing comment\n");
  std::vector<ScriptLine> lines;
  ScriptError error;
  ASSERT_TRUE(ParseScript(in, &lines, &error)) << error.message;
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].value, 13);
  EXPECT_EQ(lines[1].value, 97);
  EXPECT_EQ(lines[2].value, platform::kVkNumpad8);
  EXPECT_EQ(lines[4].value, 0);
  EXPECT_EQ(lines[5].path, "a.png");
  EXPECT_EQ(lines[6].verb, ScriptLine::End);
}

// CR LF line ends read as LF ones, blank lines, comments and a last line
// without its line end included.
TEST(Script, CrLfLineEndsReadAsLf) {
  const std::string lf = "# notes\n\n0 key Enter\n  \n10 down KP8\n20 shot a.png\n30 end";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {crlf, crlf + "\r\n"}) {
    std::istringstream a(lf), b(text);
    std::vector<ScriptLine> fromLf, fromCrLf;
    ScriptError error;
    ASSERT_TRUE(ParseScript(a, &fromLf, &error)) << error.message;
    ASSERT_TRUE(ParseScript(b, &fromCrLf, &error)) << error.message;
    ASSERT_EQ(fromCrLf.size(), fromLf.size());
    for (size_t i = 0; i < fromLf.size(); ++i) {
      EXPECT_EQ(fromCrLf[i].t, fromLf[i].t);
      EXPECT_EQ(fromCrLf[i].verb, fromLf[i].verb);
      EXPECT_EQ(fromCrLf[i].value, fromLf[i].value);
      EXPECT_EQ(fromCrLf[i].path, fromLf[i].path);
      EXPECT_EQ(fromCrLf[i].lineNumber, fromLf[i].lineNumber);
    }
  }
}

// The limits every host keeps, at their edges: the bytes of a script (a
// pipe that never ends) and its lines that are not blank or comments.
TEST(Script, BytesAndLinesHaveLimits) {
  const std::string script = "# notes\n0 key Enter\n\n10 down Left\n20 end\n";  // 41 bytes, 3 lines
  struct Case {
    gorimon::ScriptLimits limits;
    int64_t line;  // 0: good
    const char* words;
  } cases[] = {
      {{41, 3}, 0, ""},
      {{40, 3}, 5, "the script goes on past 40 bytes, more than gorimon reads"},
      {{8, 3}, 2, "the script goes on past 8 bytes"},    // the cut falls on a line's first byte
      {{12, 3}, 2, "the script goes on past 12 bytes"},  // and inside it
      {{41, 2}, 5, "the script has more than 2 lines (blanks and comments not counted), more than gorimon reads"},
      {{uint64_t(1) << 20, 3}, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<ScriptLine> lines;
    ScriptError error;
    size_t at = 0;
    const bool good = ParseScript(
        [&](char* buf, size_t n) -> ssize_t {
          n = std::min(n, script.size() - at);
          std::copy_n(script.data() + at, n, buf);
          at += n;
          return static_cast<ssize_t>(n);
        },
        &lines, &error, c.limits);
    EXPECT_EQ(good, c.line == 0) << c.limits.maxBytes << " " << c.limits.maxLines;
    EXPECT_EQ(error.lineNumber, c.line) << error.message;
    EXPECT_NE(error.message.find(c.words), std::string::npos) << error.message;
  }
  EXPECT_EQ(gorimon::kScriptLimits.maxBytes, uint64_t(1) << 30);
  EXPECT_EQ(gorimon::kScriptLimits.maxLines, 10'000'000u);
}

// The hosts pull a script a line at a time: `end` comes as a line, then
// nothing; what follows it is read, and must be blanks and comments.
TEST(Script, ALineAtATime) {
  std::string text = "0 key Enter\n5 end\n# after\n\n";
  size_t at = 0, reads = 0;
  gorimon::ScriptReader reader([&](char* buf, size_t n) -> ssize_t {
    ++reads;
    n = std::min<size_t>({n, text.size() - at, 4});  // a few bytes at a time
    std::copy_n(text.data() + at, n, buf);
    at += n;
    return static_cast<ssize_t>(n);
  });
  std::optional<ScriptLine> first = reader.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->verb, ScriptLine::Key);
  EXPECT_LT(at, text.size());  // nothing read ahead of the line but a block
  std::optional<ScriptLine> end = reader.next();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->verb, ScriptLine::End);
  EXPECT_FALSE(reader.next());
  EXPECT_FALSE(reader.failed()) << reader.error().message;
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(at, text.size());

  text = "0 key Enter\n5 end\n6 key Esc\n";
  at = 0;
  gorimon::ScriptReader after([&](char* buf, size_t n) -> ssize_t {
    n = std::min(n, text.size() - at);
    std::copy_n(text.data() + at, n, buf);
    at += n;
    return static_cast<ssize_t>(n);
  });
  EXPECT_TRUE(after.next());
  EXPECT_TRUE(after.next());
  EXPECT_FALSE(after.next());
  EXPECT_TRUE(after.failed());
  EXPECT_EQ(after.error().lineNumber, 3);
}

// A script file is checked whole, then read again as it runs; one changed
// in between stops there with a word, never runs what was not checked.
TEST(Script, AFileCheckedThenReadAgain) {
  const std::string path = TempPath("again.txt");
  std::ofstream(path) << "0 key Enter\n10 shot a.png\n20 end\n";
  std::ostringstream err;
  gorimon::ScriptFile file;
  ASSERT_EQ(file.open(path, err), 0) << err.str();
  EXPECT_TRUE(file.hasShots());
  EXPECT_EQ(file.id(), gorimon::IdOfPath(path));
  for (int pass = 0; pass < 2; ++pass) {  // as often as asked, from the start
    gorimon::NextScriptLine next = file.lines(err);
    std::vector<int> verbs;
    while (std::optional<ScriptLine> line = next()) verbs.push_back(line->verb);
    EXPECT_EQ(verbs, (std::vector<int>{ScriptLine::Key, ScriptLine::Shot, ScriptLine::End}));
  }
  // Another program writes over it meanwhile (same file, same size).
  std::ofstream(path, std::ios::in | std::ios::out) << "0 key Enter\n10 shot a.bmp\n";
  gorimon::NextScriptLine next = file.lines(err);
  EXPECT_TRUE(next());
  EXPECT_FALSE(next());
  EXPECT_FALSE(next());
  EXPECT_NE(err.str().find(path + ":2: the script changed after it was checked: the shot path 'a.bmp' must end in .png"),
            std::string::npos)
      << err.str();

  std::ofstream(path) << "0 key Enter\n";
  gorimon::ScriptFile bad;
  std::ostringstream badErr;
  EXPECT_EQ(bad.open(path, badErr), 2);
  EXPECT_EQ(badErr.str(), "gorimon: " + path + ":2: the script has no 'end' line\n");
  std::remove(path.c_str());
}

TEST(Replay, ExitCodesAndMessages) {
  Outcome bad = Replay("0 key Enter\n1 explode\n2 end\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find(":2:"), std::string::npos) << bad.err;
  EXPECT_TRUE(bad.out.empty());  // nothing run: not even the start line

  Outcome longLine = Replay(std::string(200000, 'x') + "\n1 end\n");
  EXPECT_EQ(longLine.status, 2);
  EXPECT_NE(longLine.err.find(":1:"), std::string::npos);

  Outcome unwritable = Replay("100 shot /nonexistent-dir/x.png\n200 end\n");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("/nonexistent-dir/x.png"), std::string::npos) << unwritable.err;

  Outcome missing = Replay("", "--trace - --bogus");
  EXPECT_EQ(missing.status, 2);
}

TEST(Replay, TraceStartLineAndOrdering) {
  Outcome r = Replay("100 key Esc\n250 end\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string first, second, third, fourth, extra;
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, third);
  std::getline(lines, fourth);
  EXPECT_EQ(first,
            "{\"t\":0,\"ev\":\"start\",\"phase\":0,\"paused\":0,\"menuKeysOn\":0,\"day\":0,\"queueSize\":3,"
            "\"score\":0,\"highScore\":0,\"ordersLeft\":0,\"order\":0,\"collected\":0,\"pickCount\":0,"
            "\"toppingsPerOrder\":0,\"cookCount\":0,\"outcome\":0,\"playerX\":0,\"playerY\":12,\"wantDX\":0,"
            "\"wantDY\":0,\"moveDX\":0,\"moveDY\":0,\"playerFrame\":0,\"cookFrame\":0,\"bannerStep\":0,"
            "\"cookX\":[0,0,0,0],\"cookY\":[0,0,0,0],\"cookDX\":[0,0,0,0],\"cookDY\":[0,0,0,0],"
            "\"cookGoalX\":[0,0,0,0],\"cookGoalY\":[0,0,0,0],"
            "\"items\":[null,null,null,null,null,null,null,null],\"label\":0,\"timers\":[0,0,0,1],"
            "\"seed\":22695478}");
  // Script lines at an instant come before the ticks due then.
  EXPECT_EQ(second.rfind("{\"t\":100,\"ev\":\"key\",\"phase\":0,", 0), 0u);
  EXPECT_EQ(third.rfind("{\"t\":100,\"ev\":\"Timer4\",\"phase\":1,", 0), 0u);
  EXPECT_EQ(fourth.rfind("{\"t\":200,\"ev\":\"Timer4\",\"phase\":2,", 0), 0u);
  EXPECT_FALSE(std::getline(lines, extra));  // end at 250: nothing more
}

TEST(Replay, ShotWritesTheWindowPicture) {
  std::string png = TempPath("title.png");
  Outcome r = Replay("0 shot " + png + "\n1 end\n", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());  // no --trace, no trace
  platform::Surface s;
  std::string error;
  ASSERT_TRUE(platform::ReadPng(png, &s, &error)) << error;
  EXPECT_EQ(s.width(), 640);
  EXPECT_EQ(s.height(), 480);
  EXPECT_EQ(s.pixel(300, 200), 0xA0FFA0u);
  std::remove(png.c_str());
}

TEST(Replay, FailuresAroundTheGameExitCleanly) {
  // No display: the window host says so and exits 1, without hanging.
  std::string err = TempPath("nodisplay.txt");
  int raw = std::system(
      ("env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 " + std::string(GORIMON_BINARY) + " 2>" + err).c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  EXPECT_NE(Slurp(err).find("no display"), std::string::npos) << Slurp(err);

  // No Japanese font: a fontconfig that knows no fonts at all.
  std::string conf = TempPath("fonts.conf");
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>/nonexistent</dir>"
                         "<cachedir>/tmp/gorimon-empty-fc-cache</cachedir></fontconfig>\n";
  std::string script = TempPath("nofont.txt");
  std::ofstream(script) << "10 end\n";
  raw = std::system(
      ("FONTCONFIG_FILE=" + conf + " timeout 20 " + GORIMON_BINARY + " --replay " + script + " 2>" + err).c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  EXPECT_NE(Slurp(err).find("fonts-ipafont-gothic"), std::string::npos) << Slurp(err);
}

TEST(Replay, BotGameReplaysExactly) {
  // A game played in-process, recorded as a script: the executable's replay
  // of that script writes the very same trace, line for line.
  std::ostringstream trace;
  gorimon::test::RecordingSound sound;
  gorimon::GameSession session(gorimon::test::SharedFont(), sound, &trace);
  std::string script = gorimon::test::RecordBotGame(session, 5 * 60 * 1000);
  Outcome r = Replay(script);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == trace.str()) << "the traces differ";
  // The random source fixes the whole game: how far the bot got is exact.
  const gorimon::TForm1& f = session.form();
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5040);
  EXPECT_EQ(f.day, 3);
  EXPECT_EQ(f.highScore, 320);
  EXPECT_EQ(f.randomState(), 2631337131u);
}

TEST(Replay, NeverReadsOrWritesTheHighScore) {
  // A stored high score of 5 and a game that beats it: the executable's
  // trace is the in-process one, which starts from 0, and the file is left
  // as it was.
  std::string state = TempPath("state");
  ASSERT_EQ(std::system(("mkdir -p " + state + "/gorimon").c_str()), 0);
  std::ofstream(state + "/gorimon/high-score") << "5\n";
  std::ostringstream trace;
  gorimon::test::RecordingSound sound;
  gorimon::GameSession session(gorimon::test::SharedFont(), sound, &trace);
  std::string script = gorimon::test::RecordBotGame(session, 60 * 1000);
  ASSERT_GT(session.form().highScore, 5);
  std::string in = TempPath("bot.txt"), out = TempPath("bot.trace");
  std::ofstream(in) << script;
  int raw =
      std::system(("XDG_STATE_HOME=" + state + " " + GORIMON_BINARY + " --replay " + in + " --trace " + out).c_str());
  ASSERT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0);
  EXPECT_NE(trace.str().find("\"highScore\":0,"), std::string::npos);
  EXPECT_TRUE(Slurp(out) == trace.str()) << "the traces differ";
  EXPECT_EQ(Slurp(state + "/gorimon/high-score"), "5\n");
  std::system(("rm -rf " + state + " " + in + " " + out).c_str());
}
