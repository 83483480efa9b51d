// Shared pieces of the test suites: one font for the process, a sound sink
// that remembers what played, and a game built on a virtual clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/replay.h"
#include "platform/text.h"

namespace gorimon::test {

platform::Font& SharedFont();

class RecordingSound : public platform::Sound {
 public:
  void play(const std::string& name) override { played.push_back(name); }
  std::vector<std::string> played;
};

// A game at time 0, title screen drawn, as replay mode starts it.
struct Game {
  RecordingSound sound;
  ReplaySession session{SharedFont(), sound, nullptr};
  TForm1& form() { return session.form(); }
  // Runs the clock to t, including ticks due at t.
  void runTo(int64_t t) { session.runThrough(t); }
  // From start-up to the first tick of day 1's play.
  void startPlay();
};

}  // namespace gorimon::test
