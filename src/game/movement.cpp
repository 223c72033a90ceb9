// The move step: a digit key moves the player one cell, clears the world screen and rolls
// for a random encounter before the new cell is looked at.
#include <array>
#include <cstdint>
#include <string_view>

#include "battle/battle.h"
#include "game/game_state.h"
#include "platform/services.h"

namespace laia {

namespace {

struct MoveKey {
  std::string_view key;
  std::int16_t rowChange;
  std::int16_t columnChange;
  float code;               // kept in lastMove for the obstacle return
  std::int16_t battleRoll;  // the encounter value of this key
};

// Compared in this order; the keypad digits give the same characters as the top row.
constexpr std::array<MoveKey, 4> kMoveKeys{{
    {"8", -1, 0, 1.0f, 5},
    {"2", 1, 0, 2.0f, 1},
    {"4", 0, -1, 3.0f, 1},
    {"6", 0, 1, 4.0f, 1},
}};

}  // namespace

void MoveStep(std::string_view key) {
  for (const MoveKey& move : kMoveKeys) {
    if (key != move.key) continue;
    ClearScreen();
    gameState.playerRow = static_cast<std::int16_t>(gameState.playerRow + move.rowChange);
    gameState.playerCol = static_cast<std::int16_t>(gameState.playerCol + move.columnChange);
    gameState.lastMove = move.code;
    // A fresh seed from the timer tick before every roll.
    Reseed(ReadTimer());
    const float draw = NextRandom() * 40.0f;
    gameState.encounterRoll = static_cast<std::int16_t>(static_cast<int>(draw) + 1);
    if (gameState.encounterRoll == move.battleRoll) {
      FieldBattle();
      // The battle leaves the picture screen on; this switch clears it for the map.
      SetScreenMode(kWorldMode);
    }
    return;
  }
}

}  // namespace laia
