// Saves a high score, and a recording as the best game beside it, as a game
// does when it ends with a new best: the tests look at how (the calls it
// makes, several of these at once).
// usage: save_score HIGH-SCORE-FILE SCORE [RECORDING-TEXT]
#include <cstdlib>
#include <iostream>

#include "host/window/high_score_file.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: save_score HIGH-SCORE-FILE SCORE [RECORDING-TEXT]\n";
    return 2;
  }
  gorimon::HighScoreFile file(argv[1], std::cerr);
  file.load();
  if (!file.save(std::atoi(argv[2]))) return 1;
  if (argc > 3) file.keepBest(argv[3]);
  return 0;
}
