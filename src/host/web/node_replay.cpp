// Replay mode compiled for Node: the same game, script, trace and shots as
// `gorimon --replay`, with the glyph file that sits next to this program.
//   node gorimon-replay.js [--lang ja|en] --replay SCRIPT [--trace FILE|-]
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/options.h"
#include "host/replay/replay.h"
#include "platform/glyphfile/glyph_file.h"

#ifndef GORIMON_VERSION
// The version that --version prints when the build defines none.
#define GORIMON_VERSION "0.0"
#endif

namespace {

constexpr const char* kSynopsis =
    "usage: node gorimon-replay.js [--lang ja|en] --replay SCRIPT [--trace FILE]\n"
    "       node gorimon-replay.js --help | --version\n";

// The folder of the running .js file.
EM_JS(int, script_folder, (char* out, int size), { return stringToUTF8(__dirname, out, size); });

// Reads gorimon.glyphs from the running script's folder rather than the working folder, and builds
// a Font from it for the given script; on failure it fills error and returns nullptr.
std::unique_ptr<platform::Font> OpenGlyphFont(platform::Script script, std::string* error) {
  // The zeroed buffer keeps folder a valid string even if nothing is written into it.
  char folder[4096] = {};
  script_folder(folder, sizeof folder);
  std::string path = std::string(folder) + "/gorimon.glyphs";
  std::ifstream in(path, std::ios::binary);
  // A missing file is told apart from other read errors by errno, so the message can say which it
  // was.
  if (!in) {
    *error = (errno == ENOENT ? path + " is missing" : "cannot read " + path + ": " + std::strerror(errno)) +
             "; rebuild or reinstall";
    return nullptr;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto backend = platform::GlyphFileBackend::Read(bytes.str(), error, script, path);
  if (!backend) return nullptr;
  return std::make_unique<platform::Font>(std::move(backend));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  gorimon::Options options;
  std::string error;
  // Bad options print the reason and the usage, then exit with status 2, the same status as a mode
  // this build cannot run.
  if (!gorimon::ParseOptions(args, &options, &error)) {
    std::fprintf(stderr, "gorimon: %s\n%s", error.c_str(), kSynopsis);
    return 2;
  }
  switch (options.mode) {
    case gorimon::Options::Help:
      std::printf("%sRuns a replay script on a virtual clock; the game itself plays in the web page.\n", kSynopsis);
      return 0;
    case gorimon::Options::Version: std::printf("gorimon %s (replay, Node)\n", GORIMON_VERSION); return 0;
    case gorimon::Options::Replay:
      // RunReplay's status becomes the program's exit status.
      return gorimon::RunReplay(options.script, options.trace, std::cerr, OpenGlyphFont, options.language);
    // Every mode except help, version and replay is refused here with status 2.
    case gorimon::Options::Window:
    case gorimon::Options::Watch:
    case gorimon::Options::Scores:
    case gorimon::Options::Submit:
      std::fprintf(stderr, "gorimon: this build only replays; open the web page to play or watch\n%s", kSynopsis);
      return 2;
  }
  return 0;
}
