/*
 * Finds the games in a recording that reached GAME OVER by replaying it through a fresh, silent
 * game session. The text overload parses the recording through an in-memory reader. The script
 * overload feeds each line at its own instant and, after every handler, notes each change from
 * playing to ended, stamping it with that game's opening Enter.
 */
#include "host/ended_games.h"

#include <cstring>

#include "host/script.h"
#include "host/session.h"
#include "state/codes.h"

namespace gorimon {

bool ParseRecording(const std::string& recording, std::vector<ScriptLine>* script, ScriptError* error,
                    ScriptLimits limits) {
  size_t at = 0;
  // Serves the recording as a file reader would: each call copies up to n bytes, carrying on from
  // where the last call stopped, and returns 0 once all is read.
  const ScriptSource read = [&](char* buf, size_t n) -> ssize_t {
    n = std::min(n, recording.size() - at);
    std::memcpy(buf, recording.data() + at, n);
    at += n;
    return static_cast<ssize_t>(n);
  };
  return ParseScript(read, script, error, limits);
}

std::vector<EndedGameFacts> EndedGames(const std::string& recording, platform::Font& font, std::string* error) {
  std::vector<ScriptLine> script;
  ScriptError fault;
  if (!ParseRecording(recording, &script, &fault)) {
    *error = "line " + std::to_string(fault.lineNumber) + ": " + fault.message;
    return {};
  }
  return EndedGames(script, font);
}

std::vector<EndedGameFacts> EndedGames(const std::vector<ScriptLine>& script, platform::Font& font) {
  platform::SilentSound sound;
  GameSession session(font, sound, nullptr);
  std::vector<EndedGameFacts> games;
  int64_t start = 0;
  bool ended = session.form().GameEnded();
  session.afterHandler = [&](const char*) {
    const TForm1& f = session.form();
    if (f.GameEnded() && !ended) games.push_back({f.score, f.day, start, session.now() - start});
    ended = f.GameEnded();
  };
  // As the live game tells a game's start: the Enter a menu takes that
  // opens a day's intro.
  for (const ScriptLine& line : script) {
    session.advanceTo(line.t);
    if (line.verb == ScriptLine::End) break;
    if (line.verb == ScriptLine::Shot) continue;
    // Read before delivery, because the Enter itself moves the form off its menu.
    const bool atMenu = session.form().menuKeysOn == 1;
    session.deliver(line);
    if (line.verb == ScriptLine::Key && line.value == platform::kKeyEnter && atMenu &&
        session.form().phase == kPhaseIntroFirst)
      start = line.t;
  }
  return games;
}

}  // namespace gorimon
