// The start-up order and the endless loop of the world screen.
#include "game/game.h"

#include <string>

#include "game/game_state.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace laia {

void RunGame() {
  // A fresh record for every run: the program image starts zero-filled.
  gameState = GameState{};

  ShowCredits();
  ShowIntroduction();

  SetScreenMode(kWorldMode);
  ClearScreen();

  gameState.lastMove = 0;
  gameState.playerRow = 20;
  gameState.playerCol = 20;
  gameState.mirrorFound = 0;
  gameState.lampReceived = 0;
  gameState.rodReceived = 0;
  gameState.fishReceived = 0;
  gameState.diamondReceived = 0;

  WorldLoop();
}

void WorldLoop() {
  for (;;) {
    // Back from a picture this switches to the world screen and clears it; when the world
    // screen is on already it leaves everything, messages included, as it is.
    SetScreenMode(kWorldMode);
    for (;;) {
      DrawWorld();
      // One key per pass, taken from the BIOS keyboard buffer without waiting: keys typed
      // during pictures and pauses come out here one by one, oldest first.
      const std::string key = PollKey();
      MoveStep(key);
      if (CheckPlace() == PlaceOutcome::ActedAndCameBack) break;
    }
  }
}

}  // namespace laia
