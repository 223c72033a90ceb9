// The places of the world map: two conversation pictures, the cave and the tower. The game
// prints up to six rows of lines over the top 48 pixels, so those stay dark and calm.
#include <cmath>

#include "kit.h"

namespace laia::picgen {
namespace {

Picture Still(const std::string& name, Scene& s, const std::string& story) {
  Picture p;
  p.name = name;
  p.globalPalette = s.pal;
  p.frames.push_back(FullFrame(s.c));
  p.story = story;
  return p;
}

// Laia and Tanky seen close, on the left, facing the person they talk to.
void HeroesClose(Scene& s, int base) {
  DrawSprite(s.c, sprites::TankyIdle(), 14, base - 36, 2);
  DrawSprite(s.c, sprites::LaiaStand(), 72, base - 52, 2);
}

Picture Village() {
  Scene s;
  VillageBackdrop(s);
  HeroesClose(s, 186);
  DrawSprite(s.c, sprites::Villager(), 200, 186 - 52, 2, true);
  TalkBand(s);
  return Still("talk1.gif", s,
               "A village street by day: Laia and Tanky face a villager in a brown hat and "
               "green shirt. Used for the hungry man, the mirror and lamp traders, the "
               "acquaintance and the man near the cave.");
}

Picture Lakeside() {
  Scene s;
  LakeBackdrop(s);
  HeroesClose(s, 190);
  DrawSprite(s.c, sprites::OldMan(), 220, 156 - 48, 2, true);
  TalkBand(s);
  return Still("talk2.gif", s,
               "A lake in the late afternoon: an old bearded man in a blue robe on the pier, "
               "Laia and Tanky on the shore. Used for the fisherman, the spike warner, the "
               "greeter, the man by the towers and the man who mourns the powerball.");
}

Picture Cave() {
  Scene s;
  Ramp rock = s.Get("rock", 8, {{1, 1, 2}, {6, 5, 6}, {14, 12, 12}, {26, 22, 20}, {38, 32, 28}});
  // Rock everywhere, lit by Tanky's eye from the lower left, black at the roof.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      double n = ValueNoise(x / 16.0, y / 10.0, 3) * 0.6 + ValueNoise(x / 5.0, y / 4.0, 4) * 0.4;
      double light = std::max(0.0, 1.0 - std::hypot(x - 90.0, (y - 150.0) * 1.3) / 260.0);
      double pos = (y < 48 ? 0.0 : (y - 48) / 152.0 * 0.3) + light * 0.55 + (n - 0.5) * 0.35;
      s.c.RampPut(x, y, rock.first, rock.count, pos);
    }
  // The cave floor, a flatter, brighter band.
  for (int y = 150; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      double light = std::max(0.0, 1.0 - std::hypot(x - 110.0, (y - 170.0) * 2) / 220.0);
      s.c.RampPut(x, y, rock.first, rock.count,
                  0.25 + light * 0.6 + (ValueNoise(x / 8.0, y / 2.0, 5) - 0.5) * 0.25);
    }
  // Boulders on the floor, and the walls falling away into the dark at the sides.
  const double rocks[][3] = {{200, 176, 16}, {290, 170, 22}, {250, 186, 10}, {150, 190, 8}};
  for (const auto& r : rocks)
    s.c.ShadedEllipse(r[0], r[1], r[2], r[2] * 0.6, rock.first, rock.count);
  for (int y = 46; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      double edge = std::max(std::abs(x - 150.0) / 170.0, 0.0);
      if (edge > 0.75) s.Blend(x, y, rock.At(0.05), (edge - 0.75) * 3);
    }
  // Stalactites hanging from the dark roof.
  for (int i = 0; i < 14; ++i) {
    double x = 12 + i * 23 + Hash01(i, 1, 8) * 10;
    double len = 14 + Hash01(i, 2, 8) * 26;
    s.c.RampPolygon({{x - 5, 44}, {x + 5, 44}, {x + 0.5, 44 + len}}, rock.first, rock.count, 44,
                    44 + len * 1.3);
    s.c.Line(static_cast<int>(x - 3), 46, static_cast<int>(x), static_cast<int>(44 + len - 2),
             rock.At(0.6));
  }
  s.c.FillRect(0, 0, 319, 45, ink::kBlack);
  // Crystals glittering in the wall.
  Ramp crystal = s.Get("crystal", 4, {{10, 20, 40}, {24, 44, 60}, {50, 63, 63}});
  for (int i = 0; i < 7; ++i) {
    double x = 200 + Hash01(i, 3, 8) * 110, y = 80 + Hash01(i, 4, 8) * 70;
    s.c.RampPolygon({{x, y - 7}, {x + 3, y}, {x, y + 3}, {x - 3, y}}, crystal.first, crystal.count,
                    y - 7, y + 3, true);
  }
  Sparkle(s, 256, 96, 2, ink::kWhite);
  // Tanky's eye shines a beam into the dark.
  Ramp beam = s.Get("beam", 3, {{20, 40, 44}, {36, 56, 56}, {50, 63, 63}});
  const double ex = 112, ey = 165;
  for (int y = 90; y < 200; ++y)
    for (int x = 116; x < 320; ++x) {
      double d = x - ex + 4;
      double dy = (y - ey) / d + 0.04;
      if (std::abs(dy) < 0.2) {
        double fade = 1 - d / 210.0;
        s.Blend(x, y, beam.At(fade), 0.55 * fade * (1 - std::abs(dy) / 0.2));
      }
    }
  Sparkle(s, 214, 163, 3, ink::kWhite);  // something glints in the light: the mirror
  s.c.Put(214, 163, SpriteInk('i'));
  DrawSprite(s.c, sprites::LaiaStand(), 22, 190 - 52, 2);
  DrawSprite(s.c, sprites::TankyIdle(), 70, 194 - 36, 2);
  return Still("ecave.gif", s,
               "The old cave: black roof for the lines, stalactites, crystals, Tanky's eye "
               "lighting the way and something glinting on the floor: the mirror.");
}

Picture TowerVisit() {
  Scene s;
  Ramp sky = s.Sky({{0, 0, 0}, {3, 2, 10}, {10, 6, 22}, {26, 12, 32}, {50, 24, 30}});
  s.c.VerticalRamp(0, 160, sky.first, sky.count, 0.0, 1.0);
  s.c.Stars(52, 110, 30, 21, SpriteInk('A'), ink::kWhite);
  Hills(s, 150, 8, 60, 81, "far-hills", {{4, 3, 10}, {8, 6, 16}, {14, 10, 22}});
  Tower(s, 160, 180, 50, 110, TowerKind::Stone, false, true, 0.0);
  Meadow(s, 176, true);
  Tree(s, 40, 184, 30, true);
  Tree(s, 284, 186, 26, true);
  DrawSprite(s.c, sprites::TankyIdle(), 84, 196 - 18, 1);
  DrawSprite(s.c, sprites::LaiaStand(), 108, 197 - 26, 1);
  return Still("etower1.gif", s,
               "A great stone tower at dusk, its windows lit: a wizard lives there now; Laia "
               "and Tanky small at its foot. The dark sky holds the lines.");
}

}  // namespace

void VillageBackdrop(Scene& s) {
  Ramp sky = s.Sky(DaySky());
  s.c.VerticalRamp(0, 130, sky.first, sky.count, -0.3, 1.0);
  Cloud(s, 180, 26, 44, "cloud", {{40, 46, 56}, {54, 58, 62}, {63, 63, 63}});
  Cloud(s, 70, 70, 50, "cloud", {{40, 46, 56}, {54, 58, 62}, {63, 63, 63}});
  Cloud(s, 250, 64, 40, "cloud", {});
  Hills(s, 112, 10, 60, 61, "far-hills", {{20, 34, 44}, {28, 42, 48}, {36, 48, 52}});
  House(s, 150, 138, 44, 26, false);
  House(s, 246, 134, 52, 30, false);
  Tree(s, 214, 140, 26);
  Meadow(s, 136);
  // A dirt street through the village.
  Ramp road = s.Get("road", 5, {{30, 22, 12}, {44, 34, 20}, {58, 48, 30}});
  s.c.RampPolygon({{0, 170}, {320, 160}, {320, 199}, {0, 199}}, road.first, road.count, 160, 200);
  for (int i = 0; i < 60; ++i) {
    int x = static_cast<int>(Hash01(i, 1, 40) * 320),
        y = 168 + static_cast<int>(Hash01(i, 2, 40) * 30);
    s.c.Put(x, y, road.first);
    s.c.Put(x + 1, y, road.At(1));
  }
}

void LakeBackdrop(Scene& s) {
  Ramp sky = s.Sky({{20, 30, 54}, {34, 40, 58}, {54, 48, 52}, {63, 52, 40}});
  s.c.VerticalRamp(0, 120, sky.first, sky.count, -0.5, 1.0);
  Sun(s, 270, 96, 10);
  Hills(s, 108, 8, 70, 71, "far-hills", {{22, 20, 40}, {30, 28, 46}, {40, 36, 50}});
  Water(s, 112, 150);
  // The shore and a wooden pier reaching into the lake.
  Ramp sand = s.Get("sand", 5, {{36, 30, 16}, {50, 42, 24}, {60, 54, 36}});
  for (int y = 150; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      s.c.RampPut(x, y, sand.first, sand.count,
                  0.8 - 0.4 * (y - 150) / 50.0 + (ValueNoise(x / 5.0, y / 3.0, 9) - 0.5) * 0.4);
  Meadow(s, 186);
  Ramp plank = s.Get("plank", 4, {{20, 12, 6}, {34, 22, 10}, {48, 34, 18}});
  for (int y = 138; y < 160; ++y)
    for (int x = 180; x < 320; ++x)
      s.c.RampPut(x, y, plank.first, plank.count, (x % 12 == 0 || y == 159) ? 0.1 : 0.75);
  for (int x = 186; x < 320; x += 24) s.c.FillRect(x, 160, x + 2, 172, plank.first);
  Tree(s, 24, 150, 22);
}

std::vector<Picture> MakePlaces() {
  return {Village(), Lakeside(), Cave(), TowerVisit()};
}

}  // namespace laia::picgen
