// Writes the key script of a whole game the scenario tests play, so that another build of
// laia-run (the Windows one, under Wine) can play the very same game:
//   whole-game-keys quiet|battle OUT.keys
// prints the start clock the game is played with (laia-run --clock).
#include <cstdio>
#include <fstream>
#include <string>

#include "game/scenarios.h"

int main(int argc, char** argv) {
  using namespace laia::testing;
  if (argc != 3) {
    std::fprintf(stderr, "usage: whole-game-keys quiet|battle OUT.keys\n");
    return 2;
  }
  const std::string name = argv[1];
  Walk walk;
  double clock = 0;
  if (name == "quiet") {  // every trade, the tower battle, the end
    walk = FullGame();
    clock = kQuietGameClock;
  } else if (name == "battle") {  // the same with a random battle won on the way
    walk = FullGame({kOneBattleMove});
    clock = kOneBattleClock;
  } else {
    std::fprintf(stderr, "whole-game-keys: no game '%s'\n", name.c_str());
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << walk.Script();
  out.close();
  if (!out) {
    std::fprintf(stderr, "whole-game-keys: cannot write '%s'\n", argv[2]);
    return 1;
  }
  const int seconds = static_cast<int>(clock);
  std::printf("%02d:%02d:%02d.00\n", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return 0;
}
