// The command line. Without options the game runs exactly as designed.
#pragma once

#include <string>
#include <vector>

#include "state/texts.h"

namespace gorimon {

struct WindowOptions {
  int scale = 1;
  bool fullscreen = false;
  bool keepHighScore = true;  // --no-save: neither read nor write the stored one
};

struct Options {
  enum Mode { Window, Replay, Help, Version } mode = Window;
  WindowOptions window;
  std::string script;  // --replay
  std::string trace;   // --trace
  Language language = Language::Japanese;
};

// False with a one-line message for an unknown option or a bad value.
bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error);
const char* Synopsis();  // the three usage lines
const char* Usage();     // the rest of --help: keys, gamepad, options

}  // namespace gorimon
