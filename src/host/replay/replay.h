// Replay mode: the real game on a virtual clock, driven by a script of
// typed keys, held keys, focus changes and screenshots, printing the state
// after every handler as JSON Lines.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "host/out_file.h"
#include "host/script.h"
#include "host/session.h"

namespace gorimon {

// Saves the picture of a `shot` line; false with a message when it cannot.
using ShotWriter = std::function<bool(const platform::Surface& view, const std::string& path, std::string* error)>;

// Runs a script's lines on `session`, one at a time up to its `end`: 0 on
// success, 1 when a shot cannot be written (the message goes to `err`) or
// the lines stop before the end (their source says why). What the
// session's trace stream throws passes through.
int RunScript(GameSession& session, const NextScriptLine& next, const ShotWriter& shot, std::ostream& err);
// The same for lines already in memory (tests, benchmarks), all of them.
int RunScript(GameSession& session, const std::vector<ScriptLine>& script, const ShotWriter& shot, std::ostream& err);

// The host's font for a script (the Latin face only for English): nullptr
// and a message in `error` when there is none.
using FontOpener = std::function<std::unique_ptr<platform::Font>(platform::Script script, std::string* error)>;

// `gorimon --replay SCRIPT [--trace FILE]`: 0 on success, 2 for a bad
// script, 1 for any other failure; messages go to `err`. Shots are PNG files.
// No output may be one of the `guarded` files (the ones the window keeps).
int RunReplay(const std::string& scriptPath, const std::string& tracePath, std::ostream& err,
              const FontOpener& openFont, Language language = Language::Japanese,
              const std::vector<GuardedFile>& guarded = {});

}  // namespace gorimon
