// The world map: one fixed sequence of coloured glyphs painted over the world screen in
// every pass, with the player marker third, so later glyphs cover it.
#include <array>
#include <cstdint>
#include <string_view>

#include "game/game.h"
#include "game/game_state.h"
#include "services/services.h"

namespace laia {

namespace {

constexpr std::int16_t kKeepColour = -1;
constexpr std::int16_t kPlayerCell = -1;  // row and column come from the game record

struct MapStep {
  std::int16_t colour;  // kKeepColour: the colour of the step before stays
  std::int16_t row;
  std::int16_t column;
  std::string_view bytes;  // code page 437; the leading blank of a tree paints black
  bool finaleTower;        // drawn only once the diamond has been received
};

constexpr std::string_view kClub{"\x05", 1};
constexpr std::string_view kSpade{"\x06", 1};
constexpr std::string_view kSun{"\x0F", 1};
constexpr std::string_view kSection{"\x15", 1};
constexpr std::string_view kArrowUp{"\x18", 1};
constexpr std::string_view kBlock{"\xB2", 1};
constexpr std::string_view kCave{"\xCF", 1};
constexpr std::string_view kCrown{" O", 2};
constexpr std::string_view kTrunk{" \xB3", 2};
constexpr std::string_view kGrass{"\xBE", 1};

constexpr std::array<MapStep, 49> kMapSteps{{
    {14, 20, 50, kClub, false},
    {7, 21, 50, kBlock, false},
    {11, kPlayerCell, kPlayerCell, kSun, false},
    {8, 18, 17, "\xB2\xB2\xB2", false},
    {8, 10, 50, kCave, false},
    {10, 7, 47, kCrown, false},
    {6, 8, 47, kTrunk, false},
    {10, 4, 37, kCrown, false},
    {6, 5, 37, kTrunk, false},
    {10, 26, 15, kCrown, false},
    {6, 27, 15, kTrunk, false},
    {10, 5, 49, kCrown, false},
    {6, 6, 49, kTrunk, false},
    {10, 6, 45, kCrown, false},
    {6, 7, 45, kTrunk, false},
    {10, 13, 55, kCrown, false},
    {6, 14, 55, kTrunk, false},
    {10, 13, 58, kCrown, false},
    {6, 14, 58, kTrunk, false},
    {10, 7, 17, kCrown, false},
    {6, 8, 17, kTrunk, false},
    {10, 15, 25, "\xF4\xF4\xF4\xF4\xF4\xF4\xF4\xF4", false},
    {2, 18, 25, kGrass, false},
    {2, 19, 27, kGrass, false},
    {2, 17, 26, kGrass, false},
    {2, 8, 78, kGrass, false},
    {2, 9, 76, kGrass, false},
    {2, 7, 75, kGrass, false},
    {2, 26, 78, kGrass, false},
    {2, 27, 76, kGrass, false},
    {2, 28, 72, kGrass, false},
    {10, 10, 10, kSpade, true},
    {7, 11, 10, kBlock, true},
    {10, 10, 11, kSpade, true},
    {kKeepColour, 10, 9, kSpade, true},
    {14, 20, 40, kSpade, false},
    {7, 21, 40, kBlock, false},
    {8, 10, 75, kSection, false},
    {3, 24, 60, kSection, false},
    {14, 20, 45, kSection, false},
    {3, 15, 70, kArrowUp, false},
    {3, 15, 20, kArrowUp, false},
    {3, 5, 40, kArrowUp, false},
    {10, 5, 5, kSection, false},
    {1, 10, 25, kSection, false},
    {4, 15, 60, kSection, false},
    {7, 20, 10, kSection, false},
    {13, 15, 15, kSection, false},
    {14, 23, 20, kSection, false},
}};

}  // namespace

void DrawWorld() {
  for (const MapStep& step : kMapSteps) {
    if (step.finaleTower && gameState.diamondReceived != 1) continue;
    if (step.colour != kKeepColour) SetTextColour(step.colour);
    if (step.row == kPlayerCell) {
      SetCursor(gameState.playerRow, gameState.playerCol);
    } else {
      SetCursor(step.row, step.column);
    }
    PrintText(step.bytes, true);
  }
  // The last glyph sits on row 23, so its line end leaves the cursor at row 24, column 1.
  SetTextColour(10);
}

}  // namespace laia
