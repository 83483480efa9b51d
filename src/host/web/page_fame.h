// The page's hall of fame, by the rules of host/hall_of_fame.h: the table
// lives in the browser's IndexedDB as FormatFame's text, each entry's
// recording beside it under its id. IndexedDB answers later, and another
// page of the game may have changed the table meanwhile, so a game that
// ended enters the table as it is stored when the write happens, not as it
// was read at start.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/hall_of_fame.h"
#include "host/script.h"
#include "host/session.h"

namespace gorimon {

// What a stored table becomes.
struct FameChange {
  std::string text;                  // the table to store
  int rank = 0;                      // where the entry went; 0: it did not enter
  std::vector<std::string> dropped;  // recordings no entry names any more
};

// The stored table's text (empty: none yet) as a table; a text that is no
// table counts as none, with the reason in `warning`.
std::vector<FameEntry> StoredFame(std::string_view stored, std::string* warning);

// `entry` entered into the stored table.
FameChange EnterStoredFame(std::string_view stored, FameEntry entry, std::string* warning);

// The stored table with the entries named `from` named `to` (the games
// played before the player first gave a name carry the page's default).
std::string RenameInFame(std::string_view stored, const std::string& from, const std::string& to, std::string* warning);

// A game found in a recording: its score and day at its game over, the
// Enter that began it and its game over on the recording's clock.
struct RecordedGame {
  int score = 0;
  int day = 0;
  int64_t startMs = 0;
  int64_t endMs = 0;
};

// Replays `lines` on `session` (a fresh one, from a high score of 0) and
// gives the last game in them that reached GAME OVER with `score`; none when
// no such game ended (or the lines are no script).
std::optional<RecordedGame> FindEndedGame(GameSession& session, const NextScriptLine& lines, int score);

// The recording's first line's date ("# gorimon: a game played in the
// page, 2026-12-17 19:20"), as seconds since the epoch in local time.
std::optional<int64_t> RecordingDate(std::string_view recording);

}  // namespace gorimon
