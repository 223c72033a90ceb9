// The whole game: its start-up and the endless loop of the world screen, with the steps of
// one pass of that loop. The record they play on is game_state.h.
#pragma once

#include <string_view>

namespace laia {

// The whole program: the opening, the world screen, the start values, WorldLoop.
[[noreturn]] void RunGame();

// The world screen, one pass per key polled, back at the top after every place that acted.
[[noreturn]] void WorldLoop();

// Draws the map and the player marker over the screen, without clearing it. Afterwards the
// text colour is 10 and the cursor at row 24, column 1.
void DrawWorld();

// The move step for the key polled in this pass (possibly empty).
void MoveStep(std::string_view key);

enum class PlaceOutcome { NoMatch, ActedAndCameBack };

// Tests the player's cell against the places, then the obstacles and borders.
PlaceOutcome CheckPlace();

}  // namespace laia
