// Plays the game with the bot on the virtual clock and prints what it did as
// a replay script: a long, real game for demos, screenshots and bug reports.
// usage: bot_script SECONDS [SHOT-EVERY-SECONDS PREFIX]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bot.h"
#include "support.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: bot_script SECONDS [SHOT-EVERY-SECONDS PREFIX]\n");
    return 2;
  }
  gorimon::test::Game g;
  std::string script = gorimon::test::RecordBotGame(
      g.session, std::atoll(argv[1]) * 1000, argc == 4 ? std::atoll(argv[2]) * 1000 : 0, argc == 4 ? argv[3] : "");
  std::fputs(script.c_str(), stdout);
  return 0;
}
