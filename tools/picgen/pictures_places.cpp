// The places of the world map: two conversation pictures, the cave and the tower. The game
// prints up to six rows of lines over the top 48 pixels, so those stay dark and calm.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "kit.h"
#include "scenery.h"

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
  Actor(s, sprites::TankyIdle(), 14, base - 36, 2);
  Actor(s, sprites::LaiaStand(), 72, base - 52, 2);
}

Picture Village() {
  Scene s;
  VillageBackdrop(s);
  HeroesClose(s, 186);
  Actor(s, sprites::Villager(), 200, 186 - 52, 2, true);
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
  Actor(s, sprites::OldMan(), kPierRight - 40, kPierStand - 48, 2, true);
  LateAfternoon(s);
  LakeSun(s);
  TalkBand(s);
  return Still(
      "talk2.gif", s,
      "A lake in the late afternoon: an old bearded man in a blue robe stands at the end of "
      "his pier, a deck of planks seen from a little above that runs out over the water "
      "on posts standing in it; Laia and Tanky on the shore. Used for the fisherman, "
      "the spike warner, the greeter, the man by the towers and the man who mourns the "
      "powerball.");
}

// Someone standing in the dark beside a light on the right: in the rectangle, every pixel of
// the characters' colours but the `lit` pixels nearest their right edge in each row takes the
// shade of its colour (the grids' light and shade letters).
void ShadeAwayFromLight(Scene& s, int x0, int y0, int x1, int y1, int lit) {
  static const std::pair<char, char> kShade[] = {
      {'h', 'H'}, {'j', 'h'}, {'s', 'S'}, {'t', 'T'}, {'u', 't'}, {'b', 'B'}, {'y', 'Y'},
      {'m', 'M'}, {'g', 'G'}, {'q', 'g'}, {'D', 'd'}, {'r', 'R'}, {'c', 'C'}};
  std::vector<int> shade(256, -1);
  for (const auto& [light, dark] : kShade)
    shade[static_cast<std::size_t>(SpriteInk(light))] = SpriteInk(dark);
  auto character = [&](int c) { return c > ink::kOutline && c < ink::kOutline + ink::kCharacters; };
  for (int y = y0; y <= y1; ++y) {
    int right = -1;
    for (int x = x0; x <= x1; ++x)
      if (character(s.c.At(x, y))) right = x;
    for (int x = x0; x <= right - lit; ++x) {
      const int c = s.c.At(x, y);
      if (character(c) && shade[static_cast<std::size_t>(c)] >= 0)
        s.c.Put(x, y, shade[static_cast<std::size_t>(c)]);
    }
  }
}

// The same, deeper: those pixels laid halfway (by `share`) towards the colour of the dark
// round them, in mixed colours.
void DarkenAwayFromLight(Scene& s, int x0, int y0, int x1, int y1, int lit, int dark,
                         double share) {
  auto character = [&](int c) { return c > ink::kOutline && c < ink::kOutline + ink::kCharacters; };
  for (int y = y0; y <= y1; ++y) {
    int right = -1;
    for (int x = x0; x <= x1; ++x)
      if (character(s.c.At(x, y))) right = x;
    for (int x = x0; x <= right - lit; ++x)
      if (character(s.c.At(x, y))) s.Light(x, y, dark, share);
  }
}

// A stalactite as a tapering cone of the roof's own dark rock: round, a shade lighter on
// the side facing Tanky's lamp (the lower left), and only there a faint cold edge of its
// cyan (`lit` 0 none .. 1 the nearest the beam).
void Stalactite(Scene& s, const Ramp& rock, const Ramp& cold, double x, double top, double width,
                double len, double lit) {
  for (int y = static_cast<int>(top); y < top + len; ++y) {
    double t = (y - top) / len;
    double half = width / 2 * (1 - t) * (1 - 0.3 * t);
    const int left = static_cast<int>(x - half), right = static_cast<int>(x + half);
    for (int px = left; px <= right; ++px) {
      double u = std::clamp((px - (x - half)) / std::max(1.0, 2 * half), 0.0, 1.0);  // left..right
      s.c.Put(px, y, rock.At(0.06 + 0.2 * (1 - u) * (1 - u)));
    }
    if (lit > 0.45 && right > left) s.c.Put(left, y, cold.At(0.08 + 0.14 * lit * t));
  }
}

// A cluster of crystals grown out of the wall: long six-sided prisms, each with a lit, a
// mid and a dark facet and a glint at its tip.
void Crystals(Scene& s, const Ramp& crystal, double bx, double by, double size, unsigned seed) {
  for (int i = 0; i < 4; ++i) {
    double angle = (-0.9 + i * 0.55 + (Hash01(i, 1, seed) - 0.5) * 0.3);
    double len = size * (0.6 + 0.5 * Hash01(i, 2, seed));
    double w = size * 0.16;
    double dx = std::sin(angle), dy = -std::cos(angle);  // along the crystal
    double nx = -dy, ny = dx;                            // across it
    double tx = bx + dx * len, ty = by + dy * len;
    auto P = [&](double along, double across) {
      return std::pair<double, double>(bx + dx * along + nx * across,
                                       by + dy * along + ny * across);
    };
    // Three facets side by side, and the pointed tip.
    const double edges[] = {-w, -w / 3, w / 3, w};
    const double tones[] = {0.85, 0.55, 0.2};
    for (int f = 0; f < 3; ++f)
      s.c.FillPolygon(
          {P(0, edges[f]), P(len * 0.8, edges[f]), P(len * 0.8, edges[f + 1]), P(0, edges[f + 1])},
          crystal.At(tones[f]));
    s.c.FillPolygon({P(len * 0.8, -w), P(len * 0.8, w), {tx, ty}}, crystal.At(0.7));
    s.c.FillPolygon({P(len * 0.8, -w), P(len * 0.8, -w / 3), {tx, ty}}, crystal.At(1));
    s.c.Put(static_cast<int>(tx), static_cast<int>(ty), crystal.At(1));
  }
}

Picture Cave() {
  Scene s;
  // One ramp from the near-black rock into the cyan of Tanky's lamp: the light is a position
  // on it, so lit rock never dithers against an unrelated colour.
  Ramp lit = s.Get("lamp-lit", 8,
                   {{1, 1, 2},
                    {3, 4, 6},
                    {5, 9, 11},
                    {8, 16, 19},
                    {13, 26, 29},
                    {20, 38, 41},
                    {32, 52, 54},
                    {50, 63, 63}});
  Ramp rock = s.Get("rock", 6, {{1, 1, 1}, {5, 4, 5}, {10, 9, 9}, {17, 15, 14}, {26, 23, 21}});
  // The crystals' colours in the lens's light, in its spill at the pool's edge, and in the
  // dark it does not reach.
  Ramp crystal = s.Get("crystal", 6, {{4, 10, 18}, {10, 26, 34}, {22, 46, 52}, {44, 62, 63}});
  Ramp crystalDim = s.Get("crystal-dim", 4, {{1, 3, 6}, {3, 7, 12}, {6, 13, 19}, {12, 24, 30}});
  Ramp crystalDark = s.Get("crystal-dark", 4, {{1, 1, 2}, {2, 3, 5}, {3, 5, 8}, {5, 8, 12}});
  const double ex = 98, ey = 167;         // the front of Tanky's lens, his eye
  const double poolX = 214, poolY = 182;  // where its light falls on the floor
  for (int y = 48; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      // The cave's mouth in the rock: a rough arch, near black around it.
      double nx = (x - 160.0) / 150.0, ny = (y - 200.0) / 140.0;
      double arch = std::hypot(nx, ny) + (ValueNoise(x / 12.0, y / 9.0, 3) - 0.5) * 0.18;
      double light = 0.0;
      if (arch < 1.0) light = 0.03 + 0.05 * (1 - arch);  // the far wall, barely seen
      // The beam from the lens: a cone that widens as it goes, brighter in its core, aimed
      // down at the pool above his cannon.
      double along = x - ex;
      if (along > 0) {
        const double slope = (poolY - ey) / (poolX - ex);
        const double half = 2.5 + 0.24 * along;  // the cone's half width at this distance
        const double off = std::abs(y - (ey + slope * along)) / half;
        if (off < 1.25) {
          const double edge = std::clamp((1.25 - off) / 0.5, 0.0, 1.0);  // soft sides
          const double core = 0.2 + 0.45 * std::pow(std::max(0.0, 1 - off), 1.5);
          light = std::max(light, 0.03 + edge * core * std::clamp(1 - along / 260.0, 0.2, 1.0));
        }
      }
      // The lit pool on the floor: a soft ellipse with a ragged edge, fading out over its
      // last third.
      const double angle = std::atan2((y - poolY) / 16.0, (x - poolX) / 64.0);
      const double ragged = 1 + 0.22 * (ValueNoise(angle * 2.2 + 7, 0.5, 31) - 0.5) +
                            0.1 * (ValueNoise(x / 6.0, y / 4.0, 32) - 0.5);
      const double pool = std::hypot((x - poolX) / 64.0, (y - poolY) / 16.0) / ragged;
      if (pool < 1.3) {
        const double fade = std::clamp((1.3 - pool) / 0.55, 0.0, 1.0);
        light = std::max(light, fade * fade * (0.3 + 0.55 * (1 - std::min(1.0, pool * pool))));
      }
      light += (ValueNoise(x / 5.0, y / 3.0, 4) - 0.5) * 0.06;
      s.c.RampPut(x, y, lit.first, lit.count, light);
    }
  // The rough roof line under the black band, and stalactites hanging from it.
  // The roof sags and rises; the stalactites grow from it in clumps, long and short, and
  // only those near the beam's pool catch any of its light.
  std::vector<int> roof(kWidth);
  for (int x = 0; x < kWidth; ++x) {
    roof[static_cast<std::size_t>(x)] = 50 + static_cast<int>(ValueNoise(x / 40.0, 0.5, 22) * 14 +
                                                              ValueNoise(x / 7.0, 0.5, 21) * 6);
    for (int y = 48; y < roof[static_cast<std::size_t>(x)]; ++y)  // the rock of the roof
      s.c.RampPut(x, y, rock.first, rock.count,
                  0.08 + 0.1 * ValueNoise(x / 5.0, y / 3.0, 23) +
                      (y == roof[static_cast<std::size_t>(x)] - 1 ? 0.08 : 0));
  }
  for (int i = 0; i < 19; ++i) {
    const double x = 6 + Hash01(i, 1, 9) * 308;
    const double len = 6 + std::pow(Hash01(i, 2, 9), 1.6) * 40;
    const double near =
        std::max(0.25, 1 - std::abs(x - 200) / 170.0) * (0.6 + 0.4 * Hash01(i, 4, 9));
    const int top =
        roof[static_cast<std::size_t>(std::clamp(static_cast<int>(x), 0, kWidth - 1))] - 2;
    Stalactite(s, rock, lit, x, top, 4 + Hash01(i, 3, 9) * 9 * (len / 46 + 0.3), len, near);
  }
  // Crystal clusters grown from rocks on the cave's floor, the nearer ones catching the lamp.
  for (const auto& [cx, cy, size, seed, light] : {std::tuple{292.0, 188.0, 26.0, 5u, 1},
                                                  {254.0, 171.0, 15.0, 6u, 2},
                                                  {10.0, 188.0, 16.0, 7u, 0}}) {
    // Its rock in the cave's cold dark: a little of the lens's cyan on the nearest, none
    // of the roof's warm grey.
    s.c.ShadedEllipse(cx, cy + 1, size * 0.55, size * 0.22, lit.first, light == 2 ? 4 : 3, -0.6,
                      -0.9);
    Crystals(s, light == 2 ? crystal : (light == 1 ? crystalDim : crystalDark), cx, cy - 1, size,
             seed);
  }
  // The mirror lies in the pool of light: a gold rim, a handle, the blue of the reflection
  // with a pale streak across it, and a glint.
  Ramp gold = s.Get("mirror-gold", 4, {{30, 18, 4}, {48, 34, 8}, {63, 52, 20}, {63, 62, 44}});
  Ramp glass = s.Get("mirror-glass", 5, {{8, 18, 40}, {16, 32, 54}, {30, 48, 62}, {50, 60, 63}});
  const double mx = 212, my = 180;
  for (int k = 0; k < 12; ++k)  // the handle, towards the lower right
    for (int d = -1; d <= 1; ++d)
      s.c.Put(static_cast<int>(mx + 9 + k), static_cast<int>(my + 3 + k * 0.45) + d,
              gold.At(d < 0 ? 0.9 : (d == 0 ? 0.6 : 0.2)));
  s.c.FillEllipse(mx + 21, my + 8.4, 2, 1.6, gold.At(0.5));
  s.c.ShadedEllipse(mx, my, 11, 6.5, gold.first, gold.count, -0.5, -0.8);
  s.c.ShadedEllipse(mx, my, 8.5, 4.6, glass.first, glass.count, 0.4, 0.6);
  for (int k = -3; k <= 3; ++k)  // the reflection's streak
    s.c.Put(static_cast<int>(mx + k), static_cast<int>(my - k * 0.6), glass.At(1));
  s.c.Put(static_cast<int>(mx + 1), static_cast<int>(my - 1), glass.At(1));
  Sparkle(s, static_cast<int>(mx - 6), static_cast<int>(my - 4), 3, ink::kWhite);
  // Laia and Tanky at the mouth, his lens shining. Only the lens lights the cave: the two
  // stand in its dark, the sides of them that face the lens caught by its cyan.
  Actor(s, sprites::LaiaStand(), 26, 190 - 52, 2);
  Actor(s, sprites::TankyIdle(), 70, 194 - 36, 2);
  // Laia in the dark: all of her shaded twice (her hair's highlight goes too) and darkened;
  // only the cyan of the lens's spill on her front, below, lights her.
  ShadeAwayFromLight(s, 20, 130, 60, 195, 0);
  ShadeAwayFromLight(s, 20, 130, 60, 195, 0);
  DarkenAwayFromLight(s, 20, 130, 60, 195, 0, lit.At(0.05), 0.78);
  // Tanky behind his own lens: all of him in its dark, the lens itself kept as it is.
  for (const auto& [x0, y0, x1, y1] :
       {std::tuple{64, 150, 112, 163}, {64, 164, 87, 170}, {64, 171, 112, 195}}) {
    ShadeAwayFromLight(s, x0, y0, x1, y1, 0);
    ShadeAwayFromLight(s, x0, y0, x1, y1, 0);
    DarkenAwayFromLight(s, x0, y0, x1, y1, 0, lit.At(0.05), 0.72);
  }
  CharacterLight(s, {2, 6, 8}, 0.2, 0.32);
  KeepLit(s, 88, 164, 98, 170);  // the lens gives the light, it is not lit by it
  s.c.Put(static_cast<int>(ex) - 1, static_cast<int>(ey), ink::kWhite);
  s.c.Put(static_cast<int>(ex), static_cast<int>(ey), lit.At(1));
  // The lens's spill: a faint cyan on the edges that face it, Laia's front and the top
  // of Tanky's barrel just ahead of the lens, nothing on their backs.
  const int cyan = s.Lamp("lens-light", 1, {{18, 58, 63}}).first;
  auto figure = [&](int c) { return c >= ink::kOutline && c < ink::kOutline + ink::kCharacters; };
  for (int y = 136; y < 192; ++y) {  // Laia: the right-hand edge of each row
    int right = -1;
    for (int x = 20; x <= 62; ++x)
      if (figure(s.c.At(x, y))) right = x;
    if (right < 0) continue;
    const double fall = std::clamp(1 - std::hypot(ex - right, ey - y) / 90.0, 0.0, 1.0);
    s.Light(right, y, cyan, 0.55 * fall);
    if (figure(s.c.At(right - 1, y))) s.Light(right - 1, y, cyan, 0.3 * fall);
  }
  for (int y = 171; y <= 177; ++y)  // his barrel in the dark, round: deepest underneath
    for (int x = 99; x <= 113; ++x)
      if (figure(s.c.At(x, y)) && s.c.At(x, y) != ink::kOutline)
        s.Light(x, y, lit.At(0), std::clamp(0.2 + 0.12 * (y - 171), 0.0, 0.85));
  for (int x = 99; x <= 112; ++x)  // his barrel's top, just ahead of the lens
    for (int y = 164; y <= 172; ++y)
      if (figure(s.c.At(x, y)) && !figure(s.c.At(x, y - 1))) {
        s.Light(x, y, cyan, 0.45 * (1 - (x - 99) / 16.0));
        break;
      }
  s.c.FillRect(0, 0, 319, 47, ink::kBlack);
  return Still(
      "ecave.gif", s,
      "The old cave: black above for the lines, near-black rock, stalactites as dark as "
      "the roof and crystals grown from rocks on the floor; only Tanky's lens lights it, a cyan "
      "beam from his eye into a lit pool on the floor, where the mirror lies: gold rim "
      "and handle, blue glass, a glint; Laia stands in the dark, her side towards the "
      "lens caught by its cyan.");
}

// The stone of a round tower drawn by Tower, made to read round: its courses of bricks
// narrow towards the edges as the wall turns away, and the light falls off round it, the
// side away from the sky's glow deep in shade. Only the stone's own pixels change (windows
// and door stay).
void RoundStone(Scene& s, int cx, int w, int top, int base) {
  const Ramp stone = s.ramps.at("stone");
  const int x0 = cx - w / 2 - 4, x1 = cx + w / 2 + 4;  // the battlements stand out a little
  for (int y = top; y <= base; ++y)
    for (int x = x0; x <= x1; ++x) {
      const int c = s.c.At(x, y);
      if (c < stone.first || c >= stone.first + stone.count) continue;
      const bool ring = y < top + 8;
      const double half = ring ? w / 2.0 + 4 : w / 2.0;
      const double u = std::clamp((x + 0.5 - cx) / half, -0.999, 0.999);
      const double turn = std::asin(u);  // where round the tower this column faces
      double lit = 0.78 * std::cos(turn - 0.5) + 0.12 - 0.25 * std::max(0.0, u);
      const int row = y - top - (ring ? 0 : 8);
      const int course = row / 6;
      const double around = (turn / 1.5708 + 1) * 6 + (course % 2) * 0.5;
      const bool joint = !ring && (row % 6 == 5 || std::abs(around - std::round(around)) <
                                                       0.09 / std::max(0.25, std::cos(turn)));
      if (joint) lit -= 0.3;
      lit += (Hash01(x, y, 5) - 0.5) * 0.1;
      s.c.RampPut(x, y, stone.first, stone.count, lit);
    }
}

Picture TowerVisit() {
  Scene s;
  Ramp sky = s.Sky({{0, 0, 0}, {3, 2, 10}, {10, 6, 22}, {26, 12, 32}, {50, 24, 30}});
  // The game's lines take the top rows in opaque black cells: the night there is black
  // itself, and the dusk only begins below the six rows a visit can print.
  s.c.FillRect(0, 0, kWidth - 1, 47, ink::kBlack);
  s.c.VerticalRamp(48, 160, sky.first, sky.count, 0.0, 1.0);
  s.c.Stars(54, 110, 30, 21, SpriteInk('A'), ink::kWhite);
  Hills(s, 150, 8, 60, 81, "far-hills", {{4, 3, 10}, {8, 6, 16}, {14, 10, 22}});
  Tower(s, 160, 180, 50, 110, TowerKind::Stone, false, true, 0.0);
  RoundStone(s, 160, 50, 180 - 110 - 8, 180);
  Meadow(s, 176, true);
  Tree(s, 40, 184, 30, true);
  Tree(s, 284, 186, 26, true);
  Actor(s, sprites::TankyIdle(), 84, 196 - 18, 1);
  Actor(s, sprites::LaiaStand(), 108, 197 - 26, 1);
  Night(s);
  // Lamplight from the windows on the stone round them.
  for (int wy : {80, 110, 140}) s.Glow(154, wy + 6, 15, s.ramps.at("window-glow"), 0.35);
  return Still("etower1.gif", s,
               "A great round stone tower with battlements at nightfall, its courses of stone "
               "turning away round it and its lit windows glowing softly on the stone: a wizard "
               "lives there now; Laia and Tanky small and moonlit at its foot. The dark sky "
               "holds the lines.");
}

}  // namespace

void VillageBackdrop(Scene& s) {
  Ramp sky = s.Sky(DaySky());
  s.c.VerticalRamp(0, 130, sky.first, sky.count, -0.3, 1.0);
  Cloud(s, 176, 64, 36, "cloud", {{40, 46, 56}, {54, 58, 62}, {63, 63, 63}});
  Cloud(s, 70, 70, 50, "cloud", {{40, 46, 56}, {54, 58, 62}, {63, 63, 63}});
  Cloud(s, 250, 64, 40, "cloud", {});
  Hills(s, 112, 10, 60, 61, "far-hills", {{20, 34, 44}, {28, 42, 48}, {36, 48, 52}});
  House(s, 150, 138, 44, 26, false);
  House(s, 246, 134, 52, 30, false);
  Tree(s, 122, 140, 24);  // between the two, its trunk in the open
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

// The low sun over the lake, drawn after the light of the hour is laid over the scene: a
// lamp keeps its brightness, and so do the colours its glow mixes with the sky.
void LakeSun(Scene& s) {
  Sun(s, 116, 92, 10);
  // Its path of glints on the water below it, breaking up as it comes nearer.
  const Ramp water = s.ramps.at("water"), sun = s.ramps.at("sun");
  for (int y = 113; y < 146; y += 2)
    for (int k = 0; k < 3; ++k) {
      const double spread = 3 + (y - 112) * 0.5;
      const int len = 2 + static_cast<int>(Hash01(y, k, 81) * 5);
      const int x0 = 116 + static_cast<int>((Hash01(y, k + 3, 81) - 0.5) * 2 * spread) - len / 2;
      for (int x = x0; x < x0 + len; ++x) {
        const int c = s.c.At(x, y);
        if (c >= water.first && c < water.first + water.count)
          s.c.Put(x, y, sun.At(y < 124 ? 0.9 : 0.6));
      }
    }
}

void LakeBackdrop(Scene& s) {
  Ramp sky = s.Sky({{20, 30, 54}, {34, 40, 58}, {54, 48, 52}, {63, 52, 40}});
  s.c.VerticalRamp(0, 120, sky.first, sky.count, -0.5, 1.0);
  Hills(s, 108, 8, 70, 71, "far-hills", {{22, 20, 40}, {30, 28, 46}, {40, 36, 50}});
  // The lake fills the picture below its far shore; the sand comes in from the left.
  Water(s, 112, kHeight - 1);
  Ramp sand = s.Get("sand", 5, {{36, 30, 16}, {50, 42, 24}, {60, 54, 36}});
  Ramp wet = s.Get("wet-sand", 3, {{26, 22, 14}, {34, 30, 20}});
  const Canvas water = s.c;
  for (int y = 146; y < kHeight; ++y) {
    // The edge wanders a little, as a beach does.
    const int edge = ShoreX(y) + static_cast<int>((ValueNoise(y / 6.0, 0.5, 17) - 0.5) * 8);
    for (int x = 0; x < edge && x < kWidth; ++x) {
      if (edge - x <= 5) {
        s.c.RampPut(x, y, wet.first, wet.count, 0.3 + 0.1 * (edge - x));
      } else {
        s.c.RampPut(x, y, sand.first, sand.count,
                    0.8 - 0.4 * (y - 146) / 54.0 + (ValueNoise(x / 5.0, y / 3.0, 9) - 0.5) * 0.4);
      }
    }
    // The row where the far shore's sand meets the lake is a soft line, not a step.
    if (y == 146)
      for (int x = 0; x < edge; ++x) s.c.Put(x, y, wet.At(0.5));
    // A line of foam where the water laps the sand.
    for (int x = edge; x < edge + 2 && x < kWidth; ++x)
      s.c.Put(x, y, Hash01(x, y, 4) < 0.7 ? ink::kWhite : water.At(x, y));
  }
  // Grass on the near bank, thinning out towards the water.
  const Canvas beach = s.c;
  Meadow(s, 184);
  for (int y = 184; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (x > ShoreX(y) - 46 + static_cast<int>(ValueNoise(x / 4.0, y / 2.0, 23) * 14))
        s.c.Put(x, y, beach.At(x, y));
  Tree(s, 24, 150, 22);

  // The pier: a deck of planks laid across two stringers, on posts standing in the water.
  Ramp plank = s.Get("plank", 6, {{16, 9, 4}, {30, 19, 9}, {44, 30, 15}, {56, 42, 24}});
  Ramp post = s.Get("post", 4, {{10, 6, 3}, {22, 13, 6}, {36, 24, 12}});
  // Under the deck the water lies in its shadow, thinning out towards us.
  const int shade = s.ramps.at("water").first;
  for (int y = kPierFront + 4; y < kPierFront + 13; ++y)
    for (int x = kPierLeft; x <= kPierRight + (y - kPierFront) / 3; ++x)
      if (x >= ShoreX(y) + 2) s.Light(x, y, shade, 0.75 - 0.07 * (y - kPierFront - 4));
  // The posts: a back row, further off and so shorter, and a front row; each stands in a ring
  // of ripples and shows its reflection below the water line.
  auto postAt = [&](int x, int top, int waterLine, bool back) {
    const bool inWater = x >= ShoreX(waterLine);
    const int bottom = inWater ? waterLine : waterLine + 2;
    for (int y = top; y <= bottom; ++y) {
      s.c.Put(x, y, post.At(back ? 0.3 : 0.9));
      s.c.Put(x + 1, y, post.At(back ? 0.15 : 0.6));
      s.c.Put(x + 2, y, post.At(back ? 0.0 : 0.25));
    }
    if (!inWater) return;
    for (int y = waterLine + 1; y <= waterLine + 4; ++y)  // the reflection, broken up
      if (y % 2 == 1) s.c.Put(x + 1 + (y % 4 == 1 ? 1 : 0), y, post.At(0.15));
    const Ramp w = s.ramps.at("water");
    for (int dx = -3; dx <= 5; ++dx)  // the ripple ring
      s.c.Put(x + dx, waterLine + (dx < 0 || dx > 2 ? 0 : 1), w.At(dx < -1 || dx > 3 ? 0.75 : 1));
  };
  for (int x = kPierLeft + 16; x < kPierRight; x += 28)
    postAt(x + 8, kPierFront + 3, kPierFront + 9, true);
  // The deck's top, seen from above: planks across it, each its own shade, dark gaps between.
  for (int y = kPierBack; y <= kPierFront; ++y) {
    const double depth = static_cast<double>(y - kPierBack) / (kPierFront - kPierBack);
    // The far edge is a little shorter: the pier runs a touch away from us.
    const int left = kPierLeft + static_cast<int>((1 - depth) * 4);
    for (int x = left; x <= kPierRight; ++x) {
      const int board = (x - kPierLeft) / 5;
      const bool gap = (x - kPierLeft) % 5 == 4;
      double tone = 0.62 + 0.16 * (Hash01(board, 1, 44) - 0.5) + 0.18 * depth;
      if (gap) tone = 0.12;
      if (!gap && y == kPierBack) tone += 0.15;  // the far edge catches the sun
      if (!gap && (y == kPierBack + 2 || y == kPierFront - 2) && (x - kPierLeft) % 5 == 1)
        tone = 0.25;  // nail heads over the stringers
      s.c.RampPut(x, y, plank.first, plank.count, tone + (Hash01(x, y, 45) - 0.5) * 0.08);
    }
  }
  // Its front beam, in shade, and the end of the deck.
  for (int y = kPierFront + 1; y <= kPierFront + 3; ++y)
    for (int x = kPierLeft; x <= kPierRight; ++x)
      s.c.Put(x, y, plank.At(y == kPierFront + 1 ? 0.35 : 0.12));
  for (int y = kPierBack; y <= kPierFront + 3; ++y) s.c.Put(kPierRight + 1, y, plank.At(0.0));
  for (int x = kPierLeft + 2; x < kPierRight; x += 28)
    postAt(x, kPierFront + 4, kPierFront + 16, false);
}

std::vector<Picture> MakePlaces() {
  return {Village(), Lakeside(), Cave(), TowerVisit()};
}

}  // namespace laia::picgen
