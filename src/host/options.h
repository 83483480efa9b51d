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
  enum Mode { Window, Watch, Replay, Scores, Submit, Help, Version } mode = Window;
  WindowOptions window;
  std::string script;      // --replay, --watch
  bool watchBest = false;  // --watch-best: the kept recording of the best game
  int fameRank = 1;        // --watch-best N, --submit URL N: the hall of fame's entry
  std::string name;        // --name: the player's name on the boards, as they keep it
  std::string submitUrl;   // --submit: the board server
  std::string trace;       // --trace: the replay's, or the live window's
  std::string record;      // --record: the live window's inputs, as a replay script
  Language language = Language::Japanese;
  // What the command line said, which wins over the settings kept.
  struct Given {
    bool language = false, scale = false, fullscreen = false;
  } given;
};

// False with a one-line message for an unknown option or a bad value.
bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error);
const char* Synopsis();  // the usage lines
const char* Usage();     // the rest of --help: keys, gamepad, options

}  // namespace gorimon
