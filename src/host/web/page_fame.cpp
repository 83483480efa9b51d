/*
 * Helpers for the browser build's hall of fame, which it keeps as text: each one reads the stored
 * text, changes the table and returns the text to store again. FindEndedGame replays a recorded
 * script through a session to find the game that ended with a given score, and RecordingDate reads
 * the time written on a recording's first line.
 */
#include "host/web/page_fame.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <utility>

#include "host/replay/replay.h"

namespace gorimon {

std::vector<FameEntry> StoredFame(std::string_view stored, std::string* warning) {
  // Nothing stored gives an empty table without a warning; unparsable text gives a warning and an
  // empty table, so the next write replaces it.
  if (stored.empty()) return {};
  std::string error;
  std::optional<std::vector<FameEntry>> table = ParseFame(stored, &error);
  if (table) return *table;
  *warning = "the hall of fame kept by this browser is damaged (" + error + "); it starts again";
  return {};
}

FameChange EnterStoredFame(std::string_view stored, FameEntry entry, std::string* warning) {
  std::vector<FameEntry> table = StoredFame(stored, warning);
  FameChange change;
  change.rank = EnterFame(table, std::move(entry), &change.dropped);
  change.text = FormatFame(table);
  return change;
}

std::string RenameInFame(std::string_view stored, const std::string& from, const std::string& to,
                         std::string* warning) {
  std::vector<FameEntry> table = StoredFame(stored, warning);
  // Every entry with the old name is renamed, not only the first.
  for (FameEntry& e : table)
    if (e.name == from) e.name = to;
  return FormatFame(table);
}

std::optional<RecordedGame> FindEndedGame(GameSession& session, const NextScriptLine& lines, int score) {
  std::optional<RecordedGame> found;
  int64_t start = 0;
  bool atMenu = false, ended = false;
  // The same marks as the live game's: a menu's Enter that opens a day's
  // intro begins a game, GAME OVER ends it.
  session.afterHandler = [&](const char* ev) {
    const TForm1& f = session.form();
    if (std::strcmp(ev, "key") == 0 && atMenu && f.phase == kPhaseIntroFirst) start = session.now();
    if (f.GameEnded() && !ended && f.score == score) found = RecordedGame{f.score, f.day, start, session.now()};
    atMenu = f.menuKeysOn == 1;
    ended = f.GameEnded();
  };
  std::ostringstream err;
  const int status = RunScript(
      session, lines, [](const platform::Surface&, const std::string&, std::string*) { return true; }, err);
  // Cleared before returning, because the handler refers to this function's locals.
  session.afterHandler = nullptr;
  if (status != 0) return std::nullopt;
  return found;
}

std::optional<int64_t> RecordingDate(std::string_view recording) {
  const std::string_view first = recording.substr(0, recording.find('\n'));
  const size_t comma = first.rfind(", ");
  // The first line must begin with "# gorimon:", and the date is whatever follows its last ", ".
  if (first.rfind("# gorimon:", 0) != 0 || comma == std::string_view::npos) return std::nullopt;
  std::tm tm{};
  const std::string date(first.substr(comma + 2));
  int consumed = 0;
  // All five fields, year-month-day hour:minute, must be read, and %n checks that nothing follows
  // the minute.
  if (std::sscanf(date.c_str(), "%d-%d-%d %d:%d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                  &consumed) != 5 ||
      static_cast<size_t>(consumed) != date.size())
    return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // mktime reads the fields as local time and decides daylight saving itself.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(t);
}

}  // namespace gorimon
