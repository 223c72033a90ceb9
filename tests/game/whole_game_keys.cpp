// Writes the key script of the whole game the scenario tests play with the game's own
// pictures, so that another build of laia-run (the Windows one, under Wine) can play the
// very same game:
//   whole-game-keys quiet|battles OUT.keys
// prints the start clock to play it with (laia-run --clock): "quiet" meets no random battle
// and ends; "battles" is the same keys a second later, where random battles meet the walk
// and take its keys as their commands until the keys run out.
#include <cstdio>
#include <fstream>
#include <string>

#include "game/scenarios.h"

int main(int argc, char** argv) {
  using namespace laia::testing;
  if (argc != 3) {
    std::fprintf(stderr, "usage: whole-game-keys quiet|battles OUT.keys\n");
    return 2;
  }
  const std::string name = argv[1];
  const Walk walk = FullGame();
  double clock = 0;
  if (name == "quiet") {
    clock = kQuietGameClock;
  } else if (name == "battles") {
    clock = kQuietGameClock + 1;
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
