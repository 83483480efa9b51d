// The window's high score, in a small text file of its own:
// $XDG_STATE_HOME/gorimon/high-score (~/.local/state by default), and beside
// it the recordings of the last game and of the best, and the hall of fame:
// its table and each entry's recording, in a file named by the entry.
#pragma once

#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/ended_games.h"
#include "host/hall_of_fame.h"
#include "host/high_score.h"
#include "host/out_file.h"

namespace gorimon {

// The recordings kept beside the high score.
inline constexpr const char* kLastGameName = "last-game.txt";
inline constexpr const char* kBestGameName = "best-game.txt";
// The hall of fame's table (host/hall_of_fame.h's text); its recordings are
// the files it names, all starting with this.
inline constexpr const char* kFameName = "hall-of-fame.txt";
inline constexpr const char* kFameRecordingPrefix = "fame-";

// What a replay of a kept best game tells of the game that ended with
// `score` (host/ended_games.h), or none.
using GameFinder = std::function<std::optional<EndedGameFacts>(const std::string& recording, int score)>;

class HighScoreFile : public HighScoreStore {
 public:
  // Warnings, one line each, go to `warnings`.
  HighScoreFile(std::string path, std::ostream& warnings);

  // Where the file lives for this user; empty when neither XDG_STATE_HOME nor
  // a home folder is known.
  static std::string DefaultPath();
  // The files the game keeps for this user (the high score, the kept
  // recordings), which no output of a run may overwrite.
  static std::vector<GuardedFile> KeptFiles();

  // The stored score. A missing file is 0; an unreadable or broken one is 0
  // too, with a warning, and is left alone until a score above 0 replaces it.
  int load() override;

  // Stores `score` if it beats what the file holds now (another game may
  // have raised it meanwhile): a temporary file, flushed, then renamed over
  // the old one, under a lock on the folder, so the file always holds the
  // old score or the new one and two games never lower it. With
  // keepBestWith, the recording of that game is kept in the same step,
  // under the same lock. A failure costs only the saving: one warning,
  // however many saves fail. True when `score` was stored.
  bool save(int score) override;
  // What save() keeps as `name` beside a score it stores: the recording of
  // the game that set it. So the kept best game is always the stored
  // score's, whichever of two games at once stores last.
  void keepBestWith(std::string name, std::function<std::string()> recording);
  // Keeps `text` in a file of this name beside the high score, replaced in
  // one step as the score is and under the same lock; false, with one
  // warning however many fail, when it cannot.
  bool keep(const std::string& name, std::string_view text);
  void keepBestWith(std::function<std::string()> recording) override {
    keepBestWith(kBestGameName, std::move(recording));
  }
  void keepLast(std::string_view recording) override { keep(kLastGameName, recording); }

  // The hall of fame. The name its new entries are kept under, and how an
  // old best game is replayed to learn its facts.
  void setPlayerName(std::string name) { name_ = std::move(name); }
  void findGamesWith(GameFinder finder) { finder_ = std::move(finder); }
  // Under the folder's lock: the table read as it is now (another game may
  // have entered meanwhile), the game entered if it earns a place, its
  // recording written first, then the table, then the recordings no entry
  // names any more removed. A failure is one warning; the high score is
  // never touched.
  void enterFame(const EndedGame& game) override;
  // The table as it is now; nullopt (with a warning) when it cannot be
  // read. Where there is no table yet, a stored high score above 0 and its
  // kept best game become its first entry, replayed for its day, start and
  // length (0 when the replay does not end with that score). A table that
  // is damaged is one warning and is renamed aside, never overwritten; the
  // high score stays the high-score file's.
  std::optional<std::vector<FameEntry>> fame();
  // The folder the files are kept in.
  const std::string& folder() const { return dir_; }

 private:
  void warnOnce(const std::string& message);
  void warnKeep(const std::string& name, const std::string& error);
  // `upgrade`: a missing or damaged table is begun from the kept best game
  // (only before this run can have replaced it).
  std::optional<std::vector<FameEntry>> readFame(int dirFd, bool upgrade);
  std::vector<FameEntry> fameFromBestGame(int dirFd);
  bool setAside(int dirFd, const std::string& why);
  void sweepFame(int dirFd, const std::vector<FameEntry>& table);
  void beginFame(int dirFd);
  void warnFame(const std::string& message);

  std::string path_, dir_;
  std::ostream& warnings_;
  int stored_ = 0;  // what the file is known to hold, broken counting as 0
  bool warned_ = false, keepWarned_ = false;
  std::string bestName_;
  std::function<std::string()> bestRecording_;
  std::string name_ = "player";
  GameFinder finder_;
  bool fameWarned_ = false, fameLooked_ = false;
};

// An output of the live game (its recording, its trace) that is one of the
// files the game keeps would overwrite it: true, with one line said on
// standard error and the output files the run made removed again. Called
// before anything is written.
// Each output comes with the words that name it ("the trace FILE").
bool OutputsAreKeptFiles(std::initializer_list<std::pair<OutputFile*, std::string>> outputs);

}  // namespace gorimon
