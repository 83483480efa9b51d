// A window's game that something outside holds up: outputs whose readers
// stop never make it wait, and a loop that cannot answer a quit signal
// still has its game saved, as it last left it, by the signal's watcher.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "bot.h"
#include "host/live_game.h"
#include "host/window/high_score_file.h"
#include "host/window/pipe_output.h"
#include "host/window/stuck_game.h"
#include "support.h"

namespace gorimon {
namespace {

namespace fs = std::filesystem;

struct Fds {
  int reader = -1, writer = -1;
  ~Fds() {
    if (reader >= 0) close(reader);
    if (writer >= 0) close(writer);
  }
  // Everything waiting for the reader, taken now.
  size_t readAll() {
    const int flags = fcntl(reader, F_GETFL);
    fcntl(reader, F_SETFL, flags | O_NONBLOCK);
    size_t n = 0;
    char buf[65536];
    for (ssize_t r; (r = read(reader, buf, sizeof buf)) > 0;) n += static_cast<size_t>(r);
    fcntl(reader, F_SETFL, flags);
    return n;
  }
};

// SIGPIPE as the game has it: a reader gone is a write's EPIPE.
struct NoSigpipe {
  void (*before)(int) = std::signal(SIGPIPE, SIG_IGN);
  ~NoSigpipe() { std::signal(SIGPIPE, before); }
};

// A pipe's writer of its own, standard output's shared one (opened again
// for the game alone), and a socket shared (written only where poll() says
// there is room): none waits for a reader that stops, a reader that comes
// back gets everything in order, one too far behind costs the output alone,
// and a shared open file keeps its flags.
TEST(PipeOutput, NeverWaitsForItsReader) {
  NoSigpipe quiet;
  struct Case {
    const char* name;
    bool socket, shared;
  } cases[] = {{"pipe", false, false}, {"shared pipe", false, true}, {"shared socket", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fds fds;
    int p[2];
    ASSERT_EQ(c.socket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p) : pipe2(p, O_CLOEXEC), 0);
    fds.reader = p[0];
    fds.writer = p[1];
    const int flagsBefore = fcntl(fds.writer, F_GETFL);
    constexpr size_t kLimit = size_t(1) << 20;
    PipeOutput out(fds.writer, c.shared, kLimit);
    EXPECT_EQ(fcntl(fds.writer, F_GETFL), c.shared ? flagsBefore : flagsBefore | O_NONBLOCK);
    std::ostream stream(&out);
    // Far more than the pipe holds, none of it read: every write returns.
    std::string sent;
    for (int i = 0; sent.size() < kLimit / 2; ++i) {
      const std::string line = "line " + std::to_string(i) + std::string(100, '.') + "\n";
      stream << line;
      sent += line;
    }
    stream.flush();
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(out.state(), PipeOutput::State::kOk);
    EXPECT_GT(out.queued(), 0u);
    // The reader comes back: it gets it all, in order.
    std::string got;
    std::thread reading([&] {
      char buf[65536];
      for (ssize_t r; got.size() < sent.size() && (r = read(fds.reader, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<size_t>(r));
    });
    EXPECT_TRUE(out.drain(10'000));
    reading.join();
    EXPECT_EQ(got, sent);
    // Then stops again, while more than the bound piles up: the output
    // goes, its memory with it, and the stream says so to whoever writes.
    for (size_t n = 0; n <= 2 * kLimit; n += 4096) out.put(std::string(4096, 'x'));
    EXPECT_EQ(out.state(), PipeOutput::State::kBehind);
    EXPECT_EQ(out.queued(), 0u);
    stream << "more" << std::flush;
    EXPECT_TRUE(stream.bad());
    fds.readAll();
  }
}

TEST(PipeOutput, AReaderThatStopsOrGoesAtTheEnd) {
  NoSigpipe quiet;
  {
    // At the end, a reader that takes nothing is given up after the wait.
    Fds fds;
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    fds.reader = p[0];
    fds.writer = p[1];
    PipeOutput out(fds.writer, false);
    out.put(std::string(200'000, 'x'));
    EXPECT_FALSE(out.drain(50));
    EXPECT_EQ(out.state(), PipeOutput::State::kBehind);
  }
  {
    // A reader gone: the write's own reason.
    Fds fds;
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    fds.reader = p[0];
    fds.writer = p[1];
    PipeOutput out(fds.writer, true);
    close(fds.reader);
    fds.reader = -1;
    out.put("a line\n");
    EXPECT_EQ(out.state(), PipeOutput::State::kFailed);
    EXPECT_EQ(out.error(), EPIPE);
  }
}

// The high score's folder for one test, removed afterwards.
struct Folder {
  fs::path path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "gorimon-stuck-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~Folder() { fs::remove_all(path); }
  std::string get(const char* name) const { return test::Slurp((path / name).string()); }
};

struct Played {
  Folder folder;
  std::ostringstream warnings;
  HighScoreFile store{(folder.path / "high-score").string(), warnings};
  test::RecordingSound sound;
  LiveGame game{
      LiveSetup{test::SharedFont(), nullptr, sound, Language::Japanese, 1024, 768, &store, nullptr, "a test", {}}};
  StuckGame stuck{(folder.path / "high-score").string()};

  // The bot plays from the title until `done`, the loop publishing each
  // round as the window's does.
  template <typename Done>
  int64_t playUntil(Done done) {
    test::Bot bot;
    int held = -1;
    int64_t real = 0;
    game.play(0);
    for (; real < 20 * 60 * 1000 && !done(game.form()); real += 16) {
      game.advance(real);
      stuck.publish(game);
      const TForm1& f = game.form();
      if (f.menuKeysOn) game.type(real, platform::kKeyEnter, false);
      const int want = f.phase == kPhasePlay ? bot.steer(f) : -1;
      if (want != held) {
        if (held >= 0) game.hold(real, held, false);
        if (want >= 0) game.hold(real, want, true);
        held = want;
      }
    }
    game.advance(real);
    stuck.publish(game);
    return real;
  }
};

// Mid-game, the points not yet saved: the watcher takes over and keeps the
// score, the best game and the last game as the loop last left them, each
// the run so far, ended where the loop stood.
TEST(StuckGame, TheWatcherSavesTheGameAsTheLoopLastLeftIt) {
  Played p;
  p.playUntil([](const TForm1& f) { return f.score >= 30; });
  ASSERT_GE(p.game.form().score, 30) << "the bot scored nothing";
  EXPECT_EQ(p.folder.get("high-score"), "");  // nothing saved during play
  const std::string recording = p.game.recording();
  ASSERT_TRUE(p.stuck.takeOver());
  p.stuck.save();
  EXPECT_EQ(p.folder.get("high-score"), std::to_string(p.game.form().highScore) + "\n");
  EXPECT_EQ(p.folder.get(kBestGameName), recording);
  EXPECT_EQ(p.folder.get(kLastGameName), recording);
  EXPECT_EQ(p.warnings.str(), "");
}

// The loop's own ending comes first: the watcher leaves the game alone. And
// a loop that has left nothing to keep (watching, nothing published yet)
// has nothing taken over.
TEST(StuckGame, OnlyOneOfThemEndsTheGame) {
  {
    Played p;
    p.playUntil([](const TForm1& f) { return f.phase == kPhasePlay; });
    p.stuck.ending();
    EXPECT_FALSE(p.stuck.takeOver());
  }
  {
    Played p;
    EXPECT_FALSE(p.stuck.takeOver());  // nothing published
    p.game.watch(0, [given = false]() mutable -> std::optional<ScriptLine> {
      if (std::exchange(given, true)) return std::nullopt;
      ScriptLine end{};
      end.verb = ScriptLine::End;
      return end;
    });
    p.stuck.publish(p.game);
    EXPECT_FALSE(p.stuck.takeOver());
    EXPECT_FALSE(fs::exists(p.folder.path / kLastGameName));
  }
}

}  // namespace
}  // namespace gorimon
