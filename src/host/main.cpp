// Entry point: the window by default, or replay mode.
#include <cstdio>
#include <exception>
#include <iostream>

#include "host/options.h"
#include "host/replay.h"
#include "host/window_host.h"
#include "platform/freetype/freetype_face.h"

#ifndef GORIMON_VERSION
#define GORIMON_VERSION "0.0"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  gorimon::Options options;
  std::string error;
  if (!gorimon::ParseOptions(args, &options, &error)) {
    std::fprintf(stderr, "gorimon: %s\n%s(gorimon --help tells more)\n", error.c_str(), gorimon::Synopsis());
    return 2;
  }
  try {
    switch (options.mode) {
      case gorimon::Options::Help: std::printf("%s%s", gorimon::Synopsis(), gorimon::Usage()); return 0;
      case gorimon::Options::Version: std::printf("gorimon %s\n", GORIMON_VERSION); return 0;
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
            options.language);
      case gorimon::Options::Window: return gorimon::RunWindow(options.window, options.language);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gorimon: %s\n", e.what());
    return 1;
  }
  return 0;
}
