// The hall of fame from the command line: the player's name, the table
// printed (--scores), an entry found for watching (--watch-best N) and
// sent to a board (--submit, host/window/submit.h).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "host/options.h"
#include "host/script.h"
#include "host/settings.h"
#include "host/window/high_score_file.h"

namespace gorimon {

// The name new entries are kept under: --name, else the settings' name,
// else the account's full name (up to its first comma), else the login
// name; one the player-name rule refuses falls to the next.
std::string PlayerName(const Options& options, const Settings& settings);

// The store's name and, for an old best game, the replay that finds its
// facts (a font opened only when one is needed).
void SetUpFame(HighScoreFile& store, const std::string& name);

// `gorimon --scores`: 0, or 1 when the table cannot be read or printed.
int PrintScores(const Options& options);

// The recording to watch, checked before any window opens: `fromMs` is
// where its game begins (a hall of fame entry's start). False with the
// message written and the status set.
bool ReadWatched(const Options& options, const Settings& settings, ScriptFile* script, int* status, int64_t* fromMs);

// The table's entry `rank`, with the path of its recording: false with
// one line said when there is none (nothing said for an empty table when
// `quietWhenEmpty`; a table that cannot be read has said its warning).
bool FindFameEntry(HighScoreFile& store, int rank, FameEntry* entry, std::string* path, bool quietWhenEmpty = false);

// The settings file read for a command that opens no window, its warnings
// said.
Settings LoadSettings();

}  // namespace gorimon
