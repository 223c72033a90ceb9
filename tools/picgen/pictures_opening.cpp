// The opening: the credits picture with the title over it, and the five introduction
// pictures, which tell the story in captions since the game prints nothing over them.
#include <algorithm>
#include <cmath>

#include "kit.h"

namespace laia::picgen {
namespace {

Picture Still(const std::string& name, Scene& s, bool interlaced, const std::string& story) {
  Picture p;
  p.name = name;
  p.globalPalette = s.pal;
  p.frames.push_back(FullFrame(s.c, interlaced));
  p.story = story;
  return p;
}

// The night sky over the hills that the credits and the title share.
Scene CreditsScene(bool withPresents) {
  Scene s;
  Ramp sky = s.Sky({{1, 0, 6}, {4, 3, 16}, {10, 8, 28}, {22, 14, 38}, {40, 20, 40}});
  s.c.VerticalRamp(0, 150, sky.first, sky.count);
  s.c.Stars(0, 110, 140, 4, SpriteInk('A'), ink::kWhite);
  Moon(s, 262, 104, 12);
  Hills(s, 140, 12, 60, 11, "far-hills", {{3, 2, 12}, {8, 6, 22}, {14, 10, 30}});
  Hills(s, 166, 10, 40, 12, "near-hills", {{1, 3, 4}, {3, 7, 8}, {6, 12, 12}});
  Tree(s, 40, 168, 26, true);
  Tree(s, 280, 170, 20, true);
  // A falling star over the left of the sky: a white-hot head with a pale glow, its tail a
  // smooth streak thinning out behind it up to the right.
  const double hx = 62, hy = 118, tx = 132, ty = 82;
  const double len = std::hypot(tx - hx, ty - hy);
  Ramp tail = s.Lamp("star-tail", 3, {{30, 34, 50}, {46, 50, 60}, {63, 63, 63}});
  for (int y = static_cast<int>(ty) - 4; y <= static_cast<int>(hy) + 4; ++y)
    for (int x = static_cast<int>(hx) - 4; x <= static_cast<int>(tx) + 4; ++x) {
      const double px = x + 0.5 - hx, py = y + 0.5 - hy;
      const double along = std::clamp((px * (tx - hx) + py * (ty - hy)) / (len * len), 0.0, 1.0);
      const double across = std::hypot(px - along * (tx - hx), py - along * (ty - hy));
      const double width = 2.4 * (1 - along) + 0.4;  // widest at the head
      const double glow = std::clamp(1 - across / (width + 1.2), 0.0, 1.0) * (1 - along);
      if (across <= width * 0.45 && along < 0.55) {
        s.c.Put(x, y, ink::kWhite);
      } else if (across <= width * 0.8 && along < 0.85) {
        s.Light(x, y, tail.At(0.5 + 0.5 * (1 - along)), 0.4 + 0.6 * (1 - along));
      } else if (glow > 0.05) {
        s.Light(x, y, tail.first, glow * 0.9);
      }
    }
  Sparkle(s, static_cast<int>(hx), static_cast<int>(hy), 3, ink::kWhite);
  // Laia and Tanky on the hill, turned to the falling star and watching it.
  DrawSprite(s.c, sprites::TankyIdle(), 160, 176 - 18, 1, true);
  DrawSprite(s.c, sprites::LaiaStand(), 144, 176 - 26, 1, true);
  // Claimed in both, so the title finds the line under it in the same colour.
  Ramp grey = s.Get("caption-grey", 1, {{36, 36, 40}});
  if (withPresents) {
    Ramp gold = s.Get("caption-gold", 3, {{63, 48, 20}, {63, 58, 36}, {63, 63, 52}});
    // The makers in general words: a file name is no credit, and no picture names a person.
    DrawCaptionCentred(s.c, "THE LAIA AND TANKY TEAM", 40, gold.At(1), ink::kBlack, 2);
    DrawCaptionCentred(s.c, "PRESENTS", 62, gold.At(0.5), ink::kBlack);
    DrawCaptionCentred(s.c, "A SMALL ADVENTURE", 186, grey.first, ink::kBlack);
  }
  Moonlight(s);
  return s;
}

}  // namespace

Picture MakeCredits() {
  Scene s = CreditsScene(true);
  Picture p = Still(
      "mebrok1.gif", s, false,
      "Credits: a starry night over the hills; Laia and Tanky turn to watch a "
      "falling star. \"THE LAIA AND TANKY TEAM PRESENTS\" in the sky, where the title lands next.");
  p.comment = "Laia and Tanky: pictures drawn by picgen";
  return p;
}

Picture MakeTitle() {
  Scene s = CreditsScene(false);
  // The logo plate, cut out of the same sky so it sits seamlessly on the credits picture.
  Ramp title = s.Get("title-gold", 8, {{40, 16, 2}, {60, 34, 6}, {63, 52, 18}, {63, 63, 48}});
  Ramp teal = s.Get("title-teal", 4, {{10, 40, 40}, {26, 58, 52}, {50, 63, 60}});
  const int left = 24, top = 14, width = 272, height = 84;
  DrawRampCaption(s.c, "LAIA", 38, 26, title.first, title.count, SpriteInk('k'), 4);
  DrawRampCaption(s.c, "TANKY", 166, 26, title.first, title.count, SpriteInk('k'), 4);
  DrawCaption(s.c, "AND", 138, 46, teal.At(1), SpriteInk('k'), 1);
  Powerstone(s, 148, 32, 5, 0.8);
  DrawCaptionCentred(s.c, "AND THE LOST POWERSTONE", 72, teal.At(0.8), SpriteInk('k'));
  for (int x = 40; x < 280; ++x) {
    if (x < 152 || x > 168) s.c.Put(x, 66, title.At(0.6));
  }
  Sparkle(s, 36, 22, 3, ink::kWhite);
  Sparkle(s, 290, 56, 2, ink::kWhite);
  Picture p;
  p.name = "title.gif";
  p.globalPalette = s.pal;
  p.frames.push_back(PartFrame(s.c, left, top, width, height));
  p.story =
      "Title: \"LAIA AND TANKY\" in gold over the night sky, with the Powerstone between the "
      "names; a smaller image placed over the credits picture.";
  return p;
}

std::vector<Picture> MakeIntro() {
  std::vector<Picture> out;
  {  // 1: the peaceful world under the Powerstone.
    Scene s;
    s.share = 2;  // a full table: its glows share near colours
    Ramp sky = s.Sky(DaySky());
    s.c.VerticalRamp(0, 130, sky.first, sky.count);
    Sun(s, 60, 34, 12);
    Cloud(s, 150, 30, 60, "cloud", {{40, 46, 56}, {54, 58, 62}, {63, 63, 63}});
    Cloud(s, 196, 64, 38, "cloud", {});  // clear of the tower's top
    Hills(s, 100, 14, 70, 21, "far-hills", {{20, 34, 44}, {28, 42, 48}, {36, 48, 52}});
    Hills(s, 122, 12, 50, 22, "mid-hills", {{10, 28, 10}, {18, 38, 12}, {30, 48, 18}});
    Tower(s, 250, 132, 30, 76, TowerKind::Stone, true, true);
    Meadow(s, 138);
    House(s, 40, 150, 40, 22, false);
    House(s, 110, 156, 34, 20, false);
    Tree(s, 180, 160, 30);
    Tree(s, 16, 164, 24);
    StoryCaption(s, "LONG AGO THE POWERSTONE SHONE ON ITS TOWER,", "AND OUR WORLD LIVED IN PEACE.");
    out.push_back(Still("intro1.gif", s, true,
                        "A sunny valley: houses, trees and the stone tower with the Powerstone "
                        "glowing on its top. Caption: the world lived in peace."));
  }
  {  // 2: the night the Powerstone was taken.
    Scene s;
    s.share = 2;  // a full table: its glows share near colours
    s.keep = 24;  // only the captions and the stone's lit trail come after its glows
    Ramp sky = s.Sky(NightSky());
    s.c.VerticalRamp(0, 140, sky.first, sky.count);
    s.c.Stars(0, 120, 90, 7, SpriteInk('A'), ink::kWhite);
    Moon(s, 40, 30, 10);
    Hills(s, 110, 12, 70, 21, "far-hills", {{2, 3, 10}, {5, 7, 18}, {9, 11, 24}});
    Hills(s, 130, 10, 50, 22, "mid-hills", {{1, 4, 4}, {3, 8, 8}, {6, 13, 12}});
    // The tower's stone in the night's own dark, darker than the lit houses' walls: its light
    // has gone.
    s.Get("stone", 8, {{5, 5, 8}, {11, 11, 15}, {18, 18, 22}, {26, 25, 28}});
    Tower(s, 250, 138, 30, 76, TowerKind::Stone, false, false, 0.0);
    Meadow(s, 142, true);
    House(s, 40, 154, 40, 22, false);
    House(s, 110, 160, 34, 20, false);
    // The wizard flies off on a dark cloud with the stolen stone.
    Cloud(s, 140, 60, 56, "storm-cloud", {{6, 4, 12}, {14, 10, 22}, {26, 20, 34}});
    // The stone held up in his raised right hand (the grid's row 10, columns 16-17): its
    // glow first, the wizard over it, then the stone itself resting on his fingers.
    Powerstone(s, 160, 33, 5);
    DrawSprite(s.c, sprites::WizardRaise(), 126, 18, 2);
    Powerstone(s, 160, 33, 5, 0.0);
    for (int x : {157, 158, 161, 162}) s.c.Put(x, 38, SpriteInk(x == 157 || x == 162 ? 'S' : 's'));
    // The stone's trail of magic behind them: a soft streak fading out, a few sparkles on it.
    for (int k = 0; k < 80; ++k) {
      const int x = 168 + k, y = 32 - k / 6;
      const double fade = 1.0 - k / 84.0;
      s.Light(x, y, SpriteInk('x'), 0.85 * fade);
      s.Light(x, y - 1, SpriteInk('X'), 0.45 * fade);
      s.Light(x, y + 1, SpriteInk('X'), 0.45 * fade);
    }
    for (int k : {14, 33, 55}) Sparkle(s, 168 + k, 32 - k / 6 - 3 + (k % 2) * 6, 1, SpriteInk('x'));
    Night(s);
    KeepLit(s, 168, 14, 252, 36);  // the stone's trail of magic shines on its own
    RimLight(s, 120, 10, 175, 64, 160, 32, s.ramps.at("powerstone-halo").At(1), 1.0, 50);
    StoryCaption(s, "BUT ONE NIGHT A WIZARD STOLE THE POWERSTONE,", "AND THE TOWER WENT DARK.");
    out.push_back(Still("intro2.gif", s, true,
                        "Night: the tower is dark; a wizard rides a black cloud away holding "
                        "the glowing Powerstone up in his hand, its light on his robe; houses "
                        "and tower in the night's colours. Caption: the powerball was lost."));
  }
  {  // 3: monsters come.
    Scene s;
    s.share = 2;  // a full table: its glows share near colours
    // The sky of a burning land: black smoke above, red and orange with fire low down.
    Ramp sky = s.Sky({{4, 1, 3}, {14, 2, 4}, {30, 5, 4}, {46, 12, 4}, {60, 28, 8}});
    s.c.VerticalRamp(0, 150, sky.first, sky.count);
    Ramp fire = FlameRamp(s);
    // Smoke over a fire at night: dark, reddened from below by the flames.
    Ramp smoke = s.Get("smoke-plume", 8, {{5, 2, 3}, {12, 5, 6}, {22, 10, 9}, {34, 18, 14}});
    Hills(s, 120, 10, 60, 31, "far-hills", {{4, 1, 3}, {10, 3, 5}, {18, 6, 8}});
    for (int i = 0; i < 3; ++i) {
      int hx = 30 + i * 60, base = 150 - (i % 2) * 4;
      House(s, hx, base, 36, 20, true);
      // The roof burns: smoke rolls up from it into the red sky, and the firelight falls
      // on the walls below.
      Smoke(s, smoke, hx + 18, base - 38, 18, 96 - (i % 2) * 12, 30, 40 + i);
    }
    for (int i = 0; i < 3; ++i) {
      int hx = 30 + i * 60, base = 150 - (i % 2) * 4;
      LightPool(s, hx + 18, base - 20, 34, fire.At(0.55), 0.55);
      // Flames along the roof: the tallest on the ridge, lower ones licking up the slopes.
      const int ridge = base - 20 - 36 * 6 / 10;
      Flame(s, fire, hx + 18, ridge + 7, 9, 20 + Hash01(i, 1, 5) * 6, 11 * i, i);
      Flame(s, fire, hx + 8, base - 22, 7, 12 + Hash01(i, 2, 5) * 4, 11 * i + 1, i + 1);
      Flame(s, fire, hx + 28, base - 24, 7, 14 + Hash01(i, 3, 5) * 4, 11 * i + 2, i + 2);
    }
    // The fields at night under the burning sky: dark, warmed by the fire.
    s.Get("meadow-night", 6, {{5, 4, 2}, {12, 10, 5}, {20, 16, 8}});
    Meadow(s, 150, true);
    // Striding in, claws half raised.
    Monster(s, 250, 175, 1.2, MonsterPose{0.3, 0, false, 1.6});
    Monster(s, 180, 158, 0.6, MonsterPose{0.2, 0, false, 1.4});
    Monster(s, 40, 154, 0.4, MonsterPose{0.3, 0, false, 1.6});
    // The burning roofs light the monsters' sides that face them.
    for (int i = 0; i < 3; ++i)
      RimLight(s, 0, 60, 319, 199, 30 + i * 60 + 18, 150 - (i % 2) * 4 - 26, fire.At(0.6), 1.0,
               110);
    StoryCaption(s, "THEN MONSTERS CAME TO OUR PEACEFUL WORLD.", nullptr);
    out.push_back(Still("intro3.gif", s, true,
                        "A red sky over burning villages, flames on the roofs and smoke "
                        "rolling up: horned monsters stride in, their sides lit by the fires. "
                        "Caption: monsters came to the peaceful world."));
  }
  {  // 4: Laia and Tanky.
    Scene s;
    Ramp sky = s.Sky(DuskSky());
    s.c.VerticalRamp(0, 140, sky.first, sky.count);
    Hills(s, 118, 14, 60, 41, "far-hills", {{10, 6, 20}, {18, 10, 28}, {28, 16, 34}});
    House(s, 216, 150, 70, 40, true);
    Meadow(s, 146);
    // The tree in the dusk's own greens, blue and dim, not the day's.
    s.Get("leaf", 8, {{4, 12, 9}, {10, 22, 14}, {18, 32, 18}, {30, 42, 24}});
    Tree(s, 22, 160, 34);
    // At the size of every other picture: Laia raises her sword, Tanky his cannon, ready to
    // set out.
    Actor(s, sprites::TankyIdle(), 70, 162 - 36, 2);
    Actor(s, sprites::LaiaSwing(), 130, 162 - 52, 2);
    HeldSword(s, 130 + 28, 162 - 52 + 25, 70, 26);  // the grip in her hand
    TimeOfDay(s, {40, 20, 44}, 0.26, 0.26);         // dusk
    StoryCaption(s, "LAIA AND HER FRIEND TANKY, A LITTLE TANK ROBOT,",
                 "WOULD NOT JUST SIT AND WAIT.");
    out.push_back(
        Still("intro4.gif", s, true,
              "Dusk before Laia's home: Laia with her copper ponytail and teal tunic "
              "raises her sword in her fist beside Tanky, her little blue tank robot: they will "
              "not sit and wait; people, grass and house in the dusk's light, the "
              "windows lit."));
  }
  {  // 5: setting out.
    Scene s;
    Ramp sky = s.Sky({{12, 10, 34}, {34, 18, 44}, {60, 34, 34}, {63, 52, 30}, {63, 60, 44}});
    s.c.VerticalRamp(0, 120, sky.first, sky.count);
    Sun(s, 250, 104, 16);
    Hills(s, 104, 10, 70, 51, "far-hills", {{20, 14, 34}, {30, 20, 40}, {40, 28, 44}});
    // The Powerstone's tower and the big tower: the one stone design, flat tops behind
    // battlements.
    Tower(s, 206, 110, 16, 44, TowerKind::Stone, false, false, 0.0);
    Tower(s, 284, 108, 14, 36, TowerKind::Stone, false, false, 0.0);
    Meadow(s, 112);
    // The road runs off to the sunrise.
    Ramp road = s.Get("road", 5, {{30, 22, 12}, {44, 34, 20}, {58, 48, 30}});
    s.c.RampPolygon({{-110, 200}, {220, 200}, {250, 113}, {238, 113}}, road.first, road.count, 113,
                    200, true);
    Tree(s, 290, 160, 36);
    Tree(s, 20, 140, 22);
    // The two of them on the road, Tanky rolling ahead of her.
    Actor(s, sprites::TankyIdle(), 128, 164 - 36, 2);
    Actor(s, sprites::LaiaWalk(), 88, 166 - 52, 2);
    TimeOfDay(s, {63, 36, 24}, 0.2, 0.12);  // sunrise
    StoryCaption(s, "SO THEY SET OUT TO FIND THE POWERSTONE", "AND SAVE THE WORLD!");
    out.push_back(Still("intro5.gif", s, true,
                        "Sunrise: Laia and Tanky, warm in the low sun, set out on the road "
                        "towards the far towers. "
                        "Caption: they set out to find the Powerstone and save the world."));
  }
  return out;
}

}  // namespace laia::picgen
