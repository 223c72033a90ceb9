// The finale after the last trade: pictures, the tower battle, more pictures and the
// closing animation of expanding circles.
#include <array>
#include <cstdint>
#include <string_view>

#include "battle/battle.h"
#include "picture/show_gif.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace laia {

namespace {

struct Centre {
  std::int16_t x;
  std::int16_t y;
};

// Drawn in this order at every step. The ninth and eighteenth coincide, and the last lies
// right of the 320-pixel screen, so it never shows.
constexpr std::array<Centre, 20> kClosingCentres{{
    {180, 180}, {80, 60},  {150, 10},  {30, 190},  {210, 130}, {190, 90},  {50, 50},
    {250, 50},  {50, 150}, {250, 150}, {270, 180}, {260, 190}, {270, 140}, {89, 160},
    {280, 190}, {70, 10},  {60, 30},   {50, 150},  {250, 10},  {600, 10},
}};

constexpr std::int16_t kClosingSteps = 250;

// On the machines the game was made for the 250 steps took about five seconds; each step
// is shown and waits its share, whatever the speed of this machine.
constexpr double kClosingSeconds = 5.0;

void ShowWithPause(std::string_view name) {
  ShowGif(name, 0.0f);
  Pause(0);
}

}  // namespace

void PlayFinale() {
  for (std::string_view name : {"t1.gif", "t2.gif", "t3.gif"}) ShowWithPause(name);
  // The tower allows no escape: the battle is won or lost.
  if (TowerBattle() == BattleOutcome::Lost) GameOver();
  for (std::string_view name : {"tt1.gif", "tt2.gif", "tt3.gif", "tt4.gif"}) {
    ShowWithPause(name);
  }
  ClosingAnimation();
}

void ClosingAnimation() {
  ClearScreen();
  // Normally the picture screen is on already and keeps the colours of the last picture;
  // only when no picture could be shown does this switch and load the grey ramp at 16-31.
  SetScreenMode(kPictureMode);
  std::int16_t closingColour = 16;
  for (std::int16_t closingRadius = 1; closingRadius <= kClosingSteps; ++closingRadius) {
    ++closingColour;
    if (closingColour == 32) closingColour = 16;
    for (const Centre& centre : kClosingCentres) {
      DrawCircle(centre.x, centre.y, static_cast<float>(closingRadius), closingColour);
    }
    PaceStep(kClosingSeconds / kClosingSteps);
  }
  SetCursor(15, 11);
  PrintText("Thanks for playing!", true);
  Pause(7);
  EndProgram();
}

}  // namespace laia
