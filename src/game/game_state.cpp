// The one game record and its text.
#include "game/game_state.h"

#include <cstdio>
#include <string>

namespace laia {

GameState gameState;

std::string GameRecordText(const GameState& state) {
  // Plain number formatting, no streams: the page's program stays small without them.
  const auto line = [](const char* name, int value) {
    return std::string(name) + "=" + std::to_string(value) + "\n";
  };
  char lastMove[32];
  std::snprintf(lastMove, sizeof lastMove, "%g", static_cast<double>(state.lastMove));
  return line("playerRow", state.playerRow) + line("playerCol", state.playerCol) +
         line("mirrorFound", state.mirrorFound) + line("lampReceived", state.lampReceived) +
         line("rodReceived", state.rodReceived) + line("fishReceived", state.fishReceived) +
         line("diamondReceived", state.diamondReceived) + "lastMove=" + lastMove + "\n" +
         line("encounterRoll", state.encounterRoll);
}

}  // namespace laia
