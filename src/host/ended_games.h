// The games of a recording that reached GAME OVER, found by replaying it
// with the game's own code: for a kept best game that came without the
// hall of fame's facts (its day, where it began, how long it lasted).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace gorimon {

struct EndedGameFacts {
  int score = 0;
  int day = 0;
  int64_t startMs = 0;   // the Enter that began it, on the recording's clock
  int64_t lengthMs = 0;  // from there to its GAME OVER
};

// Every game of `recording` that ended, in order; empty (with the reason
// in `error`) when it is no script.
std::vector<EndedGameFacts> EndedGames(const std::string& recording, platform::Font& font, std::string* error);

}  // namespace gorimon
