// The game as the window's loop last left it, for the signal watcher to
// save when the loop does not answer (host/window/signals.h): the window
// system stopped, say. The game itself is the loop's alone; the loop leaves
// what it would keep here once a round, under a lock, and a flag under the
// same lock says which of the two ends the game, so that only one of them
// saves at the end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "host/live_game.h"
#include "host/window/signals.h"

namespace gorimon {

class StuckGame : public StuckSave {
 public:
  // `path`: the high score's file, beside which the recordings are kept.
  explicit StuckGame(std::string path) : path_(std::move(path)) {}

  // The loop, once a round, after the game ran: what it would keep now. It
  // costs the lock, a few numbers and the recording's new bytes. Once the
  // watcher has taken over, the loop stops here for good.
  void publish(const LiveGame& game);
  // The loop is about to end the game itself, saving as it does: the
  // watcher leaves it alone from now on. Once the watcher has taken over,
  // the loop stops here for good (the watcher ends the process).
  void ending();

  bool takeOver() override;
  void save() override;

 private:
  void stopIfTaken(std::unique_lock<std::mutex>& lock);

  const std::string path_;
  std::mutex mutex_;
  std::condition_variable never_;
  bool keeps_ = false, ending_ = false, taken_ = false;
  int highScore_ = 0;
  std::string recording_;
  int64_t endAt_ = 0;
  unsigned run_ = 0;
};

}  // namespace gorimon
