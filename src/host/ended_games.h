// The games of a recording that reached GAME OVER, found by replaying it
// with the game's own code: for a kept best game that came without the
// hall of fame's facts (its day, where it began, how long it lasted).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/script.h"
#include "platform/text.h"

namespace gorimon {

struct EndedGameFacts {
  int score = 0;
  int day = 0;
  int64_t startMs = 0;   // the Enter that began it, on the recording's clock
  int64_t lengthMs = 0;  // from there to its GAME OVER
};

// A recording held in memory, read as any script is, within `limits`.
bool ParseRecording(const std::string& recording, std::vector<ScriptLine>* script, ScriptError* error,
                    ScriptLimits limits = {});
// Every game of `script` that ended, in order, each with its score as its
// GAME OVER began. (The hall of fame's facts of an old best game, the
// board's proof of a sent one.)
std::vector<EndedGameFacts> EndedGames(const std::vector<ScriptLine>& script, platform::Font& font);
// The same of a recording; empty (with the reason in `error`) when it is
// no script.
std::vector<EndedGameFacts> EndedGames(const std::string& recording, platform::Font& font, std::string* error);

}  // namespace gorimon
