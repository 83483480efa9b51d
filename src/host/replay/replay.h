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

#include "host/script.h"
#include "host/session.h"

namespace gorimon {

// Saves the picture of a `shot` line; false with a message when it cannot.
using ShotWriter = std::function<bool(const platform::Surface& view, const std::string& path, std::string* error)>;

// Runs the lines of a parsed script on `session`: 0 on success, 1 when a
// shot cannot be written (the message goes to `err`). What the session's
// trace stream throws passes through.
int RunScript(GameSession& session, const std::vector<ScriptLine>& script, const ShotWriter& shot, std::ostream& err);

// The host's font for a script (the Latin face only for English): nullptr
// and a message in `error` when there is none.
using FontOpener = std::function<std::unique_ptr<platform::Font>(platform::Script script, std::string* error)>;

// `gorimon --replay SCRIPT [--trace FILE]`: 0 on success, 2 for a bad
// script, 1 for any other failure; messages go to `err`. Shots are PNG files.
int RunReplay(const std::string& scriptPath, const std::string& tracePath, std::ostream& err,
              const FontOpener& openFont, Language language = Language::Japanese);

}  // namespace gorimon
