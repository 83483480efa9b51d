// The best score kept between runs: the rules both keepers share. The window
// keeps it in a file (host/window/high_score_file.h), the page in the
// browser's storage (host/web/page_high_score.h). Replay mode never touches
// it, so every trace starts from a high score of 0.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gorimon {

// A score above this is no score the game can reach in a lifetime of play.
constexpr int kMaxHighScore = 999'999'999;

// A stored score as text: a whole number from 0 to kMaxHighScore, blanks
// around it allowed; anything else is no score.
inline std::optional<int> ParseHighScore(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kMaxHighScore) return std::nullopt;
  }
  return static_cast<int>(value);
}

// A game of the player's own that has just ended, for the hall of fame
// (host/hall_of_fame.h). Instants are on the recording's clock.
struct EndedGame {
  int score = 0;
  int day = 0;
  int64_t startMs = 0;   // the Enter that began it
  int64_t lengthMs = 0;  // from there to its game over
  std::function<std::string()> recording;  // the whole run up to now, ended
};

// Where the best score lasts: load it once at start-up, save a score that
// may beat it. Beside it, the recordings of the game that set it and of the
// last game played, for watching them again.
class HighScoreStore {
 public:
  virtual ~HighScoreStore() = default;
  virtual int load() = 0;
  // True when `score` was stored as the new best; with it, in the same step,
  // the recording keepBestWith gives.
  virtual bool save(int score) = 0;
  // Where the recording of the game that sets a new best comes from: kept
  // together with its score, so that the kept best game is always the
  // stored score's.
  virtual void keepBestWith(std::function<std::string()> recording) = 0;
  // At the end: the recording of the whole run.
  virtual void keepLast(std::string_view recording) = 0;
  // A game ended: it enters the hall of fame if its score earns a place.
  virtual void enterFame(const EndedGame&) {}
};

// When the game saves: as a game ends and at exit (the page: when it is
// left or hidden), never in the middle of play.
class HighScoreKeeper {
 public:
  explicit HighScoreKeeper(HighScoreStore& file) : file_(file) {}
  // After each round of ticks and events.
  // Both return true when a new best was stored.
  bool update(bool gameEnded, int highScore) {
    const bool stored = gameEnded && !ended_ && file_.save(highScore);
    ended_ = gameEnded;
    return stored;
  }
  bool exiting(int highScore) { return file_.save(highScore); }

 private:
  HighScoreStore& file_;
  bool ended_ = false;
};

}  // namespace gorimon
