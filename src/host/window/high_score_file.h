// The window's high score, in a small text file of its own:
// $XDG_STATE_HOME/gorimon/high-score (~/.local/state by default).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "host/high_score.h"

namespace gorimon {

// The recordings kept beside the high score.
constexpr const char* kLastGameName = "last-game.txt";
constexpr const char* kBestGameName = "best-game.txt";

class HighScoreFile : public HighScoreStore {
 public:
  // Warnings, one line each, go to `warnings`.
  HighScoreFile(std::string path, std::ostream& warnings);

  // Where the file lives for this user; empty when neither XDG_STATE_HOME nor
  // a home folder is known.
  static std::string DefaultPath();

  // The stored score. A missing file is 0; an unreadable or broken one is 0
  // too, with a warning, and is left alone until a score above 0 replaces it.
  int load() override;

  // Stores `score` if it beats what the file holds now (another game may
  // have raised it meanwhile): a temporary file, flushed, then renamed over
  // the old one, under a lock, so the file always holds the old score or the
  // new one and two games never lower it. A failure costs only the saving:
  // one warning, however many saves fail. True when `score` was stored.
  bool save(int score) override;
  // Keeps `text` in a file of this name beside the high score, replaced in
  // one step as the score is; false, with one warning however many fail,
  // when it cannot.
  bool keep(const std::string& name, std::string_view text);
  void keepBest(std::string_view recording) override { keep(kBestGameName, recording); }
  void keepLast(std::string_view recording) override { keep(kLastGameName, recording); }

 private:
  void warnOnce(const std::string& message);

  std::string path_;
  std::ostream& warnings_;
  int stored_ = 0;  // what the file is known to hold, broken counting as 0
  bool warned_ = false, keepWarned_ = false;
};

}  // namespace gorimon
