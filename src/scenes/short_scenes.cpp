// The two five-picture scenes after the fish and diamond trades, and game over.
#include <array>
#include <string_view>

#include "picture/show_gif.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace laia {

namespace {

using SceneFiles = std::array<std::string_view, 5>;

constexpr SceneFiles kFishTradeFiles{"mouse1.gif", "mouse2.gif", "mouse3.gif", "mouse4.gif",
                                     "mouse5.gif"};
constexpr SceneFiles kDiamondTradeFiles{"mouse21.gif", "mouse22.gif", "mouse23.gif", "mouse24.gif",
                                        "mouse25.gif"};

void PlayFivePictures(const SceneFiles& files) {
  for (std::string_view name : files) {
    ShowGif(name, 0.0f);
    Pause(0);
  }
  // Back to the world screen; the switch clears it and the world loop redraws the map.
  SetScreenMode(kWorldMode);
}

}  // namespace

void FishTradeScene() {
  PlayFivePictures(kFishTradeFiles);
}

void DiamondTradeScene() {
  PlayFivePictures(kDiamondTradeFiles);
}

void GameOver() {
  ShowGif("gm1.gif", 0.0f);
  // At the text cursor: the top rows after the world map, below the battle's text after a
  // lost battle, since the picture screen is then on already and nothing moves the cursor.
  PrintText("You died, you could get the powerstone", true);
  PrintText("and without it the world has no chans", true);
  PrintText("against the ewil.", true);
  Pause(0);
  PrintText("Game Over!", true);
  Pause(0);
  EndProgram();
}

}  // namespace laia
