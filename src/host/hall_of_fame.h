// The hall of fame: the ten best games played here, each with its recording,
// so that every entry can be watched. The rules both keepers share (the
// window's files, the page's IndexedDB): who enters and where, and the
// table's text form. The recordings themselves are kept apart, each under
// the id the table names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gorimon {

constexpr size_t kFameSize = 10;

struct FameEntry {
  int score = 0;
  int day = 0;             // the day the game reached
  int64_t when = 0;        // when it ended, seconds since the epoch
  int64_t lengthMs = 0;    // from the Enter that began it to its game over
  int64_t startMs = 0;     // the instant of that Enter in its recording
  std::string recording;   // the id its recording is kept under
  std::string name;        // a player's name (host/player_name.h)
  bool operator==(const FameEntry&) const = default;
};

// Where a game that ended with `score` enters (1 to kFameSize), or 0: only
// a score above 0 and above the tenth's enters, and below every entry with
// the same score (the earlier game keeps its place).
int FameRank(const std::vector<FameEntry>& table, int score);
// Puts `entry` at its rank and drops what falls below the tenth place.
// Returns the rank, or 0 when it did not enter (the table unchanged).
// `dropped` gets the recordings' ids no entry names any more.
int EnterFame(std::vector<FameEntry>& table, FameEntry entry, std::vector<std::string>* dropped = nullptr);

// The table as text: a first line naming the format, then an entry a line,
// best first; fields apart by tabs, the name last and escaped.
std::string FormatFame(const std::vector<FameEntry>& table);
// The text read back; nullopt with the reason in `error` when it is no
// table (a line that does not parse, more than kFameSize entries, entries
// out of order, a recording id that is no plain file name).
std::optional<std::vector<FameEntry>> ParseFame(std::string_view text, std::string* error);

// A recording id as a keeper stores it: letters, digits, '-', '_', '.'
// only, not starting with '.', so that it is a plain file name.
bool IsRecordingId(std::string_view id);

// "2026-12-17 19:20" in local time, and "31:05" (minutes and seconds), as
// `gorimon --scores` and the page's panel show them.
std::string FameDate(int64_t when);
std::string FameLength(int64_t lengthMs);

}  // namespace gorimon
