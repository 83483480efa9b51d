#include "host/window/stuck_game.h"

#include <iostream>

#include "host/script.h"
#include "host/window/high_score_file.h"

namespace gorimon {

void StuckGame::stopIfTaken(std::unique_lock<std::mutex>& lock) {
  never_.wait(lock, [this] { return !taken_; });
}

void StuckGame::publish(const LiveGame& game) {
  const std::optional<LiveGame::Keepable> k = game.keepable();
  std::unique_lock<std::mutex> lock(mutex_);
  stopIfTaken(lock);
  keeps_ = k.has_value();
  if (!k) return;
  // The recording only grows within a run: its new bytes are all that move.
  if (k->run != run_ || k->recording.size() < recording_.size())
    recording_.assign(k->recording);
  else
    recording_.append(k->recording.substr(recording_.size()));
  run_ = k->run;
  highScore_ = k->highScore;
  endAt_ = k->endAt;
}

void StuckGame::ending() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopIfTaken(lock);
  ending_ = true;
}

bool StuckGame::takeOver() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ending_ || !keeps_) return false;
  taken_ = true;
  return true;
}

void StuckGame::save() {
  ScriptLine end{};
  end.verb = ScriptLine::End;
  int score;
  std::string recording;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    end.t = endAt_;
    score = highScore_;
    recording = recording_ + FormatScriptLine(end);
  }
  // The loop's own store is the loop's: this one is another writer of the
  // same files, under the same lock, each file replaced in one step.
  HighScoreFile file(path_, std::cerr);
  file.keepBestWith([&recording] { return recording; });
  file.save(score);
  file.keepLast(recording);
}

}  // namespace gorimon
