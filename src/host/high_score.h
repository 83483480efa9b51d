// The best score kept between runs of the windowed game, in a small text file
// of its own: $XDG_STATE_HOME/gorimon/high-score (~/.local/state by default).
// Replay mode never touches it, so every trace starts from a high score of 0.
#pragma once

#include <iosfwd>
#include <string>

namespace gorimon {

// A score above this is no score the game can reach in a lifetime of play.
constexpr int kMaxHighScore = 999'999'999;

class HighScoreFile {
 public:
  // Warnings, one line each, go to `warnings`.
  HighScoreFile(std::string path, std::ostream& warnings);

  // Where the file lives for this user; empty when neither XDG_STATE_HOME nor
  // a home folder is known.
  static std::string DefaultPath();

  // The stored score. A missing file is 0; an unreadable or broken one is 0
  // too, with a warning, and is left alone until a score above 0 replaces it.
  int load();

  // Stores `score` if it beats what the file holds now (another game may
  // have raised it meanwhile): a temporary file, flushed, then renamed over
  // the old one, under a lock, so the file always holds the old score or the
  // new one and two games never lower it. A failure costs only the saving:
  // one warning, however many saves fail.
  void save(int score);

 private:
  void warnOnce(const std::string& message);

  std::string path_;
  std::ostream& warnings_;
  int stored_ = 0;  // what the file is known to hold, broken counting as 0
  bool warned_ = false;
};

// When the windowed game saves: as a game ends and at exit, never in the
// middle of play.
class HighScoreKeeper {
 public:
  explicit HighScoreKeeper(HighScoreFile& file) : file_(file) {}
  // After each round of ticks and events.
  void update(bool gameEnded, int highScore) {
    if (gameEnded && !ended_) file_.save(highScore);
    ended_ = gameEnded;
  }
  void exiting(int highScore) { file_.save(highScore); }

 private:
  HighScoreFile& file_;
  bool ended_ = false;
};

}  // namespace gorimon
