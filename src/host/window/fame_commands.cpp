/*
 * Serves the hall of fame from the command line: the player's name, the table printed for
 * --scores, and the recording that --watch-best plays. Each path builds a HighScoreFile on the
 * default path and calls SetUpFame to give it the name and the FindGame replay. It then reads the
 * table with fame(), which may first turn an old best game into the table's first entry.
 * FindFameEntry maps a 1-based rank to an entry and the path of its recording in the store's
 * folder.
 */
#include "host/window/fame_commands.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "host/ended_games.h"
#include "host/hall_of_fame.h"
#include "host/player_name.h"
#include "host/window/settings_file.h"
#include "platform/freetype/freetype_face.h"

namespace gorimon {

namespace {

std::optional<std::string> Valid(const std::string& name) {
  std::string shown, why;
  // Empty names are refused before the player-name rule runs. The normalised form is what is kept,
  // and the refusal reason is dropped.
  if (name.empty() || !NormalisePlayerName(name, &shown, &why)) return std::nullopt;
  return shown;
}

// A replay of an old best game: the last game in it that ended with the
// stored score (the recording goes on to that game's end).
std::optional<EndedGameFacts> FindGame(const std::string& recording, int score) {
  try {
    // A font is opened on each call, and only when an old best game needs replaying. A throw here
    // lands in the catch below.
    std::unique_ptr<platform::Font> font = platform::OpenSystemFont();
    std::string error;
    std::optional<EndedGameFacts> found;
    // The last match wins because a recording can hold several games with the same score. With
    // games scoring 500, 800 and 500, the third one is found.
    for (const EndedGameFacts& g : EndedGames(recording, *font, &error))
      if (g.score == score) found = g;
    return found;
  } catch (const std::exception&) {
    return std::nullopt;  // no font: the entry keeps its score, without its facts
  }
}

// A name padded to `width` characters (UTF-8 counted by code points).
std::string Padded(const std::string& s, size_t width) {
  size_t chars = 0;
  // Only UTF-8 continuation bytes (10xxxxxx) go uncounted. So "Zoë" is 4 bytes but 3 characters,
  // and gets 13 spaces at width 16. Longer names are never cut.
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  return s + std::string(chars < width ? width - chars : 0, ' ');
}

}  // namespace

std::string PlayerName(const Options& options, const Settings& settings) {
  if (!options.name.empty()) return options.name;  // checked with the command line
  if (std::optional<std::string> n = Valid(settings.name)) return *n;
  if (const passwd* pw = getpwuid(getuid())) {
    std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    // find returns npos when there is no comma, so the whole full name is tried.
    if (std::optional<std::string> n = Valid(gecos.substr(0, gecos.find(',')))) return *n;
    if (std::optional<std::string> n = Valid(pw->pw_name ? pw->pw_name : "")) return *n;
  }
  // This is reached when no passwd entry exists or every candidate is refused.
  return "player";
}

void SetUpFame(HighScoreFile& store, const std::string& name) {
  store.setPlayerName(name);
  store.findGamesWith(FindGame);
}

Settings LoadSettings() {
  SettingsFile file(SettingsFile::DefaultPath(), std::cerr);
  return file.load();
}

bool FindFameEntry(HighScoreFile& store, int rank, FameEntry* entry, std::string* path, bool quietWhenEmpty) {
  const std::optional<std::vector<FameEntry>> table = store.fame();
  if (!table) return false;  // its warning said why
  // Ranks are 1-based. Zero, negative or too large ranks fall through to the messages below.
  if (rank >= 1 && static_cast<size_t>(rank) <= table->size()) {
    *entry = (*table)[rank - 1];
    *path = store.folder() + "/" + entry->recording;
    return true;
  }
  if (table->empty() && quietWhenEmpty) return false;
  if (table->empty())
    std::fprintf(stderr, "gorimon: no game has entered the hall of fame yet (in %s)\n", store.folder().c_str());
  else
    std::fprintf(stderr, "gorimon: the hall of fame holds no game %d: it holds %zu (gorimon --scores lists them)\n",
                 rank, table->size());
  return false;
}

int PrintScores(const Options& options) {
  const std::string where = HighScoreFile::DefaultPath();
  if (where.empty()) {
    std::fprintf(stderr, "gorimon: no home folder is known (HOME is not set): no hall of fame is kept\n");
    return 1;
  }
  HighScoreFile store(where, std::cerr);
  SetUpFame(store, PlayerName(options, LoadSettings()));
  const std::optional<std::vector<FameEntry>> table = store.fame();
  if (!table) return 1;
  std::string out;
  if (table->empty()) {
    out = "no games yet in the hall of fame\n";
  } else {
    char line[256];
    std::snprintf(line, sizeof line, "%4s %10s %4s  %-16s  %-16s  %6s\n", "rank", "score", "day", "name", "date",
                  "length");
    out = line;
    for (size_t i = 0; i < table->size(); ++i) {
      const FameEntry& e = (*table)[i];
      // 0 is what an old best game keeps when its replay told nothing.
      const std::string day = e.day > 0 ? std::to_string(e.day) : "?";
      const std::string length = e.lengthMs > 0 ? FameLength(e.lengthMs) : "?";
      std::snprintf(line, sizeof line, "%4zu %10d %4s  ", i + 1, e.score, day.c_str());
      out += line + Padded(e.name, 16);
      std::snprintf(line, sizeof line, "  %-16s  %6s\n", FameDate(e.when).c_str(), length.c_str());
      out += line;
    }
  }
  if (std::fputs(out.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "gorimon: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

bool ReadWatched(const Options& options, const Settings& settings, ScriptFile* script, int* status, int64_t* fromMs) {
  std::string path = options.script;
  *fromMs = 0;
  if (options.watchBest) {
    *status = 1;
    const std::string highScore = HighScoreFile::DefaultPath();
    if (highScore.empty()) {
      std::fprintf(stderr, "gorimon: no best game has been kept yet\n");
      return false;
    }
    HighScoreFile store(highScore, std::cerr);
    SetUpFame(store, PlayerName(options, settings));
    FameEntry entry;
    const std::string best = store.folder() + "/" + kBestGameName;
    struct stat st;
    // Rank 1 stays quiet on an empty table because it may still fall back to best-game.txt below.
    if (FindFameEntry(store, options.fameRank, &entry, &path, /*quiet=*/options.fameRank == 1)) {
      *fromMs = entry.startMs;
    } else if (options.fameRank != 1) {
      return false;
    } else if (lstat(best.c_str(), &st) == 0) {
      path = best;  // a best game with no score beside it to enter with: watched as before
    } else {
      std::fprintf(stderr, "gorimon: no best game has been kept yet in %s\n", store.folder().c_str());
      return false;
    }
  }
  *status = script->open(path, std::cerr, options.watchBest ? ScriptFile::Origin::kKept : ScriptFile::Origin::kNamed);
  return *status == 0;
}

}  // namespace gorimon
