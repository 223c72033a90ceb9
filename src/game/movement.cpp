// The move step: a digit key moves the player one cell, clears the world screen and rolls
// for a random encounter before the new cell is looked at. Also the obstacles and the four
// borders of the board, which turn the player back.
#include "game/movement.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "battle/battle.h"
#include "game/game.h"
#include "game/game_state.h"
#include "scenes/scenes.h"
#include "services/services.h"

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

struct Cell {
  std::int16_t row;
  std::int16_t column;
};

// The sentence and 27 blanks, 56 bytes in all; the apostrophe is the plain one.
constexpr std::string_view kObstacleMessage =
    "You can't walk through stuff!                           ";
constexpr std::string_view kBorderMessage = "You can\xEFt walk more in that way or you will die!";

constexpr std::array<Cell, 6> kObstacles{{{18, 17}, {18, 18}, {18, 19}, {8, 17}, {8, 19}, {7, 18}}};

}  // namespace

bool ObstacleEntry() {
  for (Cell cell : kObstacles) {
    if (gameState.playerRow != cell.row || gameState.playerCol != cell.column) continue;
    SetCursor(1, 1);
    PrintText(kObstacleMessage, true);
    // Coming down the player goes back up; every other way, left and right included, ends
    // one row below the obstacle.
    if (gameState.lastMove == 2.0f) {
      gameState.playerRow = static_cast<std::int16_t>(gameState.playerRow - 1);
    } else {
      gameState.playerRow = static_cast<std::int16_t>(gameState.playerRow + 1);
    }
    return true;
  }
  return false;
}

bool BorderEntry() {
  std::int16_t* coordinate = nullptr;
  std::int16_t change = 0;
  if (gameState.playerRow == 29) {
    coordinate = &gameState.playerRow;
    change = -3;
  } else if (gameState.playerCol == 80) {
    coordinate = &gameState.playerCol;
    change = -3;
  } else if (gameState.playerRow == 1) {
    coordinate = &gameState.playerRow;
    change = 3;
  } else if (gameState.playerCol == 1) {
    coordinate = &gameState.playerCol;
    change = 3;
  } else {
    return false;
  }
  // Only a move reaches a border, so the cursor is at row 1, column 1 after its clearing.
  PrintText(kBorderMessage, true);
  *coordinate = static_cast<std::int16_t>(*coordinate + change);
  Pause(0);
  return true;
}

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
      if (FieldBattle() == BattleOutcome::Lost) GameOver();
      // The battle leaves the picture screen on; this switch clears it for the map.
      SetScreenMode(kWorldMode);
    }
    return;
  }
}

}  // namespace laia
