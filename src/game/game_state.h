// The one global game record and its text for the world outside the game.
#pragma once

#include <cstdint>
#include <string>

namespace laia {

struct GameState {
  std::int16_t playerRow = 0;  // text row of the player's cell, 1 = top
  std::int16_t playerCol = 0;  // text column, 1 = left
  std::int16_t mirrorFound = 0;
  std::int16_t lampReceived = 0;
  std::int16_t rodReceived = 0;
  std::int16_t fishReceived = 0;
  std::int16_t diamondReceived = 0;
  float lastMove = 0;              // 1 up, 2 down, 3 left, 4 right, 0 before the first move
  std::int16_t encounterRoll = 0;  // the latest roll, 1..40
};

// Zero-filled at program start, start values at the end of start-up.
extern GameState gameState;

// The record as text for the world outside the game (laia-run --state, the page and its
// tests): one `name=value` line per field, in the order of GameState, e.g. "playerRow=20".
std::string GameRecordText(const GameState& state);

}  // namespace laia
