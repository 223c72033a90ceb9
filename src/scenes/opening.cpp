// The opening: two growing-circle animations on the world screen with a greeting and the
// credits line between them, the credits and title pictures, then the introduction.
#include <array>
#include <cstdint>
#include <string_view>

#include "picture/show_gif.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace laia {

namespace {

struct Centre {
  std::int16_t x;
  std::int16_t y;
};

// Drawn in this order at every radius.
constexpr std::array<Centre, 4> kCreditCentres{{{320, 200}, {210, 100}, {450, 300}, {280, 230}}};

constexpr std::int16_t kLargestRadius = 500;

// On the machines the game was made for, drawing the 2000 circles of one animation took a
// few seconds; each radius is shown and waits its share, and keys do not hurry it.
constexpr double kAnimationSeconds = 4.0;

constexpr std::int16_t kGreetingColour = 9;  // light blue

// Blue on odd radii and green on even ones; the colour carries on into the next animation.
void GrowCircles(std::int16_t& creditColour) {
  for (std::int16_t creditRadius = 1; creditRadius <= kLargestRadius; ++creditRadius) {
    ++creditColour;
    if (creditColour == 3) creditColour = 1;
    for (Centre centre : kCreditCentres) {
      DrawCircle(centre.x, centre.y, static_cast<float>(creditRadius), creditColour);
    }
    PaceStep(kAnimationSeconds / kLargestRadius);
  }
}

}  // namespace

void ShowCredits() {
  std::int16_t creditColour = 0;
  ClearScreen();  // still in the text mode the program was started in
  SetScreenMode(kWorldMode);
  Pause(1);

  GrowCircles(creditColour);
  SetTextColour(kGreetingColour);
  SetCursor(15, 30);
  PrintText("Wellcome to a game...", true);
  Pause(3);

  // Over the first circles and the greeting, without clearing.
  GrowCircles(creditColour);
  SetTextColour(kGreetingColour);
  SetCursor(15, 35);
  PrintText("Made by...", true);
  Pause(3);

  ShowGif("mebrok1.gif", 0.0f);
  Pause(3);
  ShowGif("title.gif", 0.0f);
  Pause(0);
}

void ShowIntroduction() {
  for (std::string_view name :
       {"intro1.gif", "intro2.gif", "intro3.gif", "intro4.gif", "intro5.gif"}) {
    ShowGif(name, 0.0f);
    Pause(0);
  }
}

}  // namespace laia
