/*
 * Test helpers that read whole files, open one font per process, and drive a Game by advancing its
 * virtual clock tick by tick until a condition holds.
 */
#include "support.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/freetype/freetype_face.h"

namespace gorimon::test {

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

platform::Font& SharedFont() {
  static std::unique_ptr<platform::Font> font = platform::OpenSystemFont();
  return *font;
}

// Jumps straight to each next due tick. Gives up when nothing is scheduled or the next tick falls
// past the start time plus limitMs.
bool Game::runUntil(const std::function<bool(const TForm1&)>& done, int64_t limitMs) {
  const int64_t limit = session.now() + limitMs;
  while (!done(form())) {
    std::optional<int64_t> due = session.scheduler().nextDue();
    if (!due || *due > limit) return false;
    runTo(*due);
  }
  return true;
}

int64_t Game::toMenu() {
  if (!runUntil([](const TForm1& f) { return f.menuKeysOn == 1; })) throw std::runtime_error("no menu opened");
  return session.now();
}

void Game::startPlay() {
  toMenu();
  session.key(platform::kKeyEnter);
  if (!runUntil([](const TForm1& f) { return f.phase == kPhasePlay; })) throw std::runtime_error("play never started");
}

}  // namespace gorimon::test
