// A player for long unattended runs: walks the shortest way to an item of
// the current order, keeping clear of the cooks. Not clever, but it clears
// days, so long runs reach long queues, big orders and three cooks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "form/tform1.h"
#include "host/replay/replay.h"

namespace gorimon::test {

class Bot {
 public:
  Bot() : from_(W * H), queue_(W * H) {}
  // The arrow key to hold for the next tick, or -1 to let go. Call it in
  // play: it learns the walls from the first floor it sees.
  int steer(const TForm1& f);

 private:
  void learn(const TForm1& f);
  bool learned_ = false;
  static constexpr int W = kGridColumns, H = kGridRows;
  std::array<bool, W * H> free_{};
  std::array<bool, W * H> warp_{};
  std::vector<int> from_, queue_;
};

// Plays `session` with the bot until `endMs` (Enter in every menu) and
// returns what was done as a replay script, with a shot every `shotEveryMs`
// (0: none) named PREFIX000.png, PREFIX001.png, ...
std::string RecordBotGame(GameSession& session, int64_t endMs, int64_t shotEveryMs = 0,
                          const std::string& prefix = "");

}  // namespace gorimon::test
