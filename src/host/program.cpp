// The program behind main(): the window by default, or replay mode.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "host/options.h"
#include "host/program.h"
#include "host/replay/replay.h"
#include "host/window/fame_commands.h"
#include "host/window/high_score_file.h"
#include "host/window/signals.h"
#include "host/window/submit.h"
#include "host/window/window_host.h"
#include "platform/freetype/freetype_face.h"

#ifndef GORIMON_VERSION
#define GORIMON_VERSION "0.0"
#endif

namespace {

// Help and version go to standard output: a full disk or a closed stream
// there is an error, as it is for any tool whose output is its work.
int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "gorimon: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

namespace gorimon {

int RunProgram(int argc, char** argv, WindowProbe* probe) {
  // Before anything else: a quit signal at any moment of start-up ends the
  // window's game in order, never with the default action.
  gorimon::CatchQuitSignals();
  // A reader that goes away (`gorimon --record - | head`) fails that one
  // write with EPIPE, which each output reports as its reason: the game
  // plays on without it, replay mode ends with status 1. By default the
  // signal would kill the game mid-play, its high score unsaved.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  gorimon::Options options;
  std::string error;
  if (!gorimon::ParseOptions(args, &options, &error)) {
    std::fprintf(stderr, "gorimon: %s\n%s(gorimon --help tells more)\n", error.c_str(), gorimon::Synopsis());
    return 2;
  }
  if (options.mode != gorimon::Options::Window && options.mode != gorimon::Options::Watch)
    gorimon::ReleaseQuitSignals();
  try {
    switch (options.mode) {
      case gorimon::Options::Help: return Print(std::string(gorimon::Synopsis()) + gorimon::Usage());
      case gorimon::Options::Version: return Print("gorimon " GORIMON_VERSION "\n");
      case gorimon::Options::Scores: return gorimon::PrintScores(options);
      case gorimon::Options::Submit: return gorimon::SubmitToBoard(options);
      case gorimon::Options::Replay:
        return gorimon::RunReplay(
            options.script, options.trace, std::cerr,
            [](platform::Script script, std::string* message) -> std::unique_ptr<platform::Font> {
              try {
                return platform::OpenSystemFont(script);
              } catch (const std::exception& e) {
                *message = e.what();
                return nullptr;
              }
            },
            options.language, gorimon::HighScoreFile::KeptFiles());
      case gorimon::Options::Window:
      case gorimon::Options::Watch:
        // SDL opens an X input method, which starts by reading the locale's
        // whole table of compose sequences (thousands of lines: a good share
        // of the time to the first frame). The game takes keys, never composed
        // text, so the table is nothing, unless the user named one. Set here,
        // before the window starts any thread.
        setenv("XCOMPOSEFILE", "/dev/null", 0);
        return gorimon::RunWindow(options, probe);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gorimon: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace gorimon
