// Saves a high score, and a recording as the best game beside it, as a game
// does when it ends with a new best, and enters the game in the hall of
// fame: the tests look at how (the calls it makes, several of these at
// once).
// usage: save_score HIGH-SCORE-FILE SCORE [RECORDING-TEXT]
#include <cstdlib>
#include <iostream>
#include <string>

#include "host/window/high_score_file.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: save_score HIGH-SCORE-FILE SCORE [RECORDING-TEXT]\n";
    return 2;
  }
  gorimon::HighScoreFile file(argv[1], std::cerr);
  file.load();
  const std::string recording = argc > 3 ? argv[3] : "";
  if (argc > 3) file.keepBestWith([&] { return recording; });
  const bool saved = file.save(std::atoi(argv[2]));
  if (argc > 3) file.enterFame({std::atoi(argv[2]), 1, 0, 1000, [&] { return recording; }});
  return saved ? 0 : 1;
}
