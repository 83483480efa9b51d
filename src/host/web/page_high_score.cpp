/*
 * Keeps the page's high score through the injected read and write functions: load sets stored_
 * from storage, and save checks against stored_ and then against a fresh read before writing, so
 * stored_ follows whichever page stored more.
 */
#include "host/web/page_high_score.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace gorimon {

PageHighScore::PageHighScore(Read read, Write write, std::ostream& warnings, Write keepBest)
    : read_(std::move(read)), write_(std::move(write)), keepBest_(std::move(keepBest)), warnings_(warnings) {}

int PageHighScore::load() {
  std::optional<std::string> text = read_();
  if (!text) return stored_ = 0;
  std::optional<int> score = ParseHighScore(*text);
  if (!score)
    warnings_ << "gorimon: the high score kept by this browser is no whole number from 0 to " << kMaxHighScore
              << "; starting from 0\n";
  return stored_ = score.value_or(0);
}

bool PageHighScore::save(int score) {
  score = std::min(score, kMaxHighScore);  // what load accepts
  // Example: with stored_ 500, a score of 400 returns false without touching storage.
  if (score <= stored_) return false;
  if (std::optional<std::string> text = read_()) {
    std::optional<int> now = ParseHighScore(*text);
    if (now && *now >= score) {  // another page of the game did better
      stored_ = *now;
      return false;
    }
  }
  if (!write_(std::to_string(score))) {
    // std::exchange hands back the old flag, so only the first refused write warns.
    if (!std::exchange(warned_, true)) warnings_ << "gorimon: this browser does not let the page keep the high score\n";
    return false;
  }
  stored_ = score;
  // The best game's recording is kept only once its score was written.
  if (keepBest_ && bestRecording_) keepBest_(bestRecording_());
  return true;
}

}  // namespace gorimon
