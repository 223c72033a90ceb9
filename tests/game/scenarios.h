// The walks of the world scenario tests, shared with nothing else: each builds the key
// script of one way through the game from the first pause of the opening.
#pragma once

#include <string>
#include <vector>

#include "game/walk.h"

namespace laia::testing {

// The pauses of the opening: one timed after the switch, three after the animations and
// the credits picture, the title, the five introduction pictures.
inline constexpr int kOpeningPauses = 10;
inline constexpr int kScenePauses = 5;

// A start clock found by trying: with it the whole game (FullGame) meets no random battle,
// with the game's own pictures and with the small ones alike. The virtual clock makes every
// run with the same keys the same.
inline constexpr double kQuietGameClock = 12 * 3600.0 + 43;

// Commands that win a field battle (a combo, then both specials twice; no drink needed)
// and the tower battle, with a healing drink's pause ended by Shift.
inline const std::vector<int> kFieldWin = {5, 3, 3, 4, 4};
inline const std::vector<int> kTowerWin = {5, 3, 3, 4, 4, 1, 2, 1, 2, 1, 2, 6,
                                           1, 2, 1, 2, 1, 2, 6, 1, 2, 1, 2};
// Laia loses 200 a turn and gains nothing; the enemy loses only 1000 in ten turns.
inline const std::vector<int> kFieldLoss = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

inline Walk& Commands(Walk& walk, const std::vector<int>& commands) {
  for (int command : commands) {
    walk.Press(std::to_string(command)).Press("Enter");
    if (command == 6) walk.Press("Shift");
  }
  return walk;
}

inline Walk Opening() {
  Walk walk;
  walk.Press("Shift", kOpeningPauses);
  return walk;
}

inline std::vector<std::string> CommandTokens(const std::vector<int>& commands) {
  Walk walk;
  Commands(walk, commands);
  std::vector<std::string> tokens;
  std::string script = walk.Script();
  for (std::size_t at = 0; at < script.size();) {
    const std::size_t end = script.find('\n', at);
    tokens.push_back(script.substr(at, end - at));
    at = end + 1;
  }
  return tokens;
}

// From the opening through every trade to the end. Each giver's trade pause is ended by
// "x", which the next pass polls, so the giver is shown again with its closing line (after
// the scene, whose pauses take their own keys). `battleMoves` are the moves after which a
// random battle is met and fought with `battle`.
inline Walk FullGame(std::vector<int> battleMoves = {}, const std::vector<int>& battle = kFieldWin,
                     int stopAfter = -1) {
  Walk walk;
  walk.StopAfter(stopAfter).Press("Shift", kOpeningPauses);
  walk.FightAfter(std::move(battleMoves), CommandTokens(battle));
  walk.To({10, 50}).Press("Shift").Now({12, 50});                 // the cave: the mirror
  walk.To({20, 10}).Press("x").Press("Shift");                    // the lamp
  walk.To({23, 20}).Press("x").Press("Shift");                    // the fishing rod
  walk.To({10, 25}).Press("x").Press("Shift", kScenePauses + 1);  // the fish, its scene
  walk.To({20, 45}).Press("x").Press("Shift", kScenePauses + 1);  // the diamond, its scene
  walk.To({11, 10}).Press("Shift", 3);                            // the finale's pictures
  Commands(walk, kTowerWin);
  walk.Press("Shift", 4);  // the last pictures; the closing pause runs out by itself
  return walk;
}

}  // namespace laia::testing
