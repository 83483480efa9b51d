// Shared pieces of the test suites: one font for the process, a sound sink
// that remembers what played, and a game built on a virtual clock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/replay/replay.h"
#include "platform/text.h"

namespace gorimon::test {

// The whole of a file, or nothing when it cannot be read.
std::string Slurp(const std::string& path);

platform::Font& SharedFont();

class RecordingSound : public platform::Sound {
 public:
  void play(const std::string& name) override { played.push_back(name); }
  std::vector<std::string> played;
};

// A game at time 0, title screen drawn, as replay mode starts it.
struct Game {
  Game() = default;
  Game(Language language, platform::Font* latinFont) : session{SharedFont(), sound, nullptr, language, latinFont} {}
  RecordingSound sound;
  GameSession session{SharedFont(), sound, nullptr};
  TForm1& form() { return session.form(); }
  // Runs the clock to t, including ticks due at t.
  void runTo(int64_t t) { session.runThrough(t); }
  // Runs tick by tick until `done` holds, at most `limitMs` of virtual time;
  // false if it never did.
  bool runUntil(const std::function<bool(const TForm1&)>& done, int64_t limitMs = 10 * 60 * 1000);
  // From wherever the game is to the moment a menu takes keys; returns the
  // time. Throws if no menu opens.
  int64_t toMenu();
  // From start-up to the first tick of day 1's play.
  void startPlay();
};

}  // namespace gorimon::test
