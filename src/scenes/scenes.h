// The fixed sequences of pictures, pauses and animations: the opening, the two scenes after
// the fish and diamond trades, game over, and the finale with its closing animation.
#pragma once

namespace laia {

// The opening, run once as the very first thing: circle animations, greeting, credits and
// title pictures. Returns with the picture screen on and the title on it.
void ShowCredits();
// The five introduction pictures, each followed by a pause.
void ShowIntroduction();

// The five-picture scenes after the trades; return with the world screen on, cleared.
void FishTradeScene();
void DiamondTradeScene();

// The game-over picture and lines, two pauses, the end of the program.
[[noreturn]] void GameOver();

// The finale: three pictures, the tower battle, four pictures, the closing animation.
[[noreturn]] void PlayFinale();
[[noreturn]] void ClosingAnimation();

}  // namespace laia
