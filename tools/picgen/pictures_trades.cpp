// The two five-picture scenes after the trades (the fisherman's catch, the hungry man's
// meal and his diamond) and the game-over picture. These carry their colours in local
// tables only, with no global table in the file.
#include <algorithm>
#include <cmath>

#include "kit.h"
#include "scenery.h"

namespace laia::picgen {
namespace {

Picture Local(const std::string& name, const Scene& s, const std::string& story) {
  return StillPicture(name, s, false, true, story);
}

// A path of joined points, so a thin line has no gaps however it slants.
template <typename F>
void Trace(Scene& s, F at, int colour, int steps = 80) {
  auto [px, py] = at(0.0);
  for (int k = 1; k <= steps; ++k) {
    auto [x, y] = at(k / static_cast<double>(steps));
    s.c.Line(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)),
             static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), colour);
    px = x;
    py = y;
  }
}

// The rod from the hand (hx, hy) to its tip (tx, ty), leaving the hand towards (cx, cy): when
// something pulls, that point lies above the tip and the rod bows over, its tip dragged down
// towards the line. The line runs from the tip to (wx, wy), sagging by `sag` when slack.
void Rod(Scene& s, int hx, int hy, double cx, double cy, int tx, int ty, int wx, int wy, double sag,
         char line = 'a') {
  auto rod = [&](double t) {
    return std::pair<double, double>((1 - t) * (1 - t) * hx + 2 * (1 - t) * t * cx + t * t * tx,
                                     (1 - t) * (1 - t) * hy + 2 * (1 - t) * t * cy + t * t * ty);
  };
  Trace(
      s, [&](double t) { return std::pair<double, double>(rod(t).first + 1, rod(t).second); },
      SpriteInk('B'));
  Trace(s, rod, SpriteInk('b'));
  Trace(
      s,
      [&](double t) {
        return std::pair<double, double>(tx + (wx - tx) * t,
                                         ty + (wy - ty) * t + std::sin(t * 3.14159) * sag);
      },
      SpriteInk(line));
}

void Splash(Scene& s, int x, int y, int r) {
  for (int k = 1; k <= 3; ++k) {
    const double rr = r * k / 3.0;
    Trace(
        s,
        [&](double t) {
          return std::pair<double, double>(x + rr * std::cos(t * 6.2832),
                                           y + rr * 0.35 * std::sin(t * 6.2832));
        },
        k == 3 ? s.ramps.at("water").At(0.8) : ink::kWhite, 96);
  }
  for (int i = 0; i < 8; ++i)  // drops
    s.c.FillEllipse(x - r + Hash01(i, 1, 5) * 2 * r, y - 4 - Hash01(i, 2, 5) * r * 0.8, 1, 1.4,
                    ink::kWhite);
}

// A big "!" over someone's head.
void Surprise(Scene& s, int x, int y) {
  DrawCaption(s.c, "!", x, y, SpriteInk('y'), SpriteInk('k'), 3);
}

void Campfire(Scene& s, int x, int base) {
  const Ramp fire = FlameRamp(s);
  s.Glow(x, base - 8, 40, fire, 0.4);  // its light on the street round it
  for (int k = 0; k < 3; ++k) {        // the logs, crossed
    s.c.Line(x - 12, base - 5 + k, x + 12, base - 1 + k, SpriteInk(k == 0 ? 'b' : 'B'));
    s.c.Line(x + 12, base - 5 + k, x - 12, base - 1 + k, SpriteInk(k == 0 ? 'b' : 'B'));
  }
  Flame(s, fire, x - 5, base - 3, 8, 14, 3, 0);
  Flame(s, fire, x + 5, base - 3, 8, 13, 5, 1);
  Flame(s, fire, x, base - 2, 11, 21, 4, 2);
}

// A thin wisp of smoke curling up from (x, y), `h` rows high, laid softly over what is behind
// it and fading as it climbs; only above row `below`.
void Wisp(Scene& s, double x, double y, int h, double strength, int below) {
  const int haze = s.Get("campfire-smoke", 1, {{54, 56, 60}}).first;
  for (int k = 0; k < h; ++k) {
    const double wx = x + std::sin(k * 0.16) * 4 + k * 0.35, wy = y - k;
    const double r = 1.6 + k * 0.09, t = strength * (1 - k / static_cast<double>(h));
    for (int py = static_cast<int>(wy - r); py <= static_cast<int>(wy + r); ++py)
      for (int px = static_cast<int>(wx - r); px <= static_cast<int>(wx + r); ++px) {
        const double d = std::hypot(px + 0.5 - wx, py + 0.5 - wy) / r;
        if (d < 1 && py < below) s.Light(px, py, haze, t * (1 - d * d));
      }
  }
}

void FishBones(Scene& s, int x, int y) {
  int bone = SpriteInk('a');
  s.c.Line(x, y, x + 28, y, bone);
  for (int k = 4; k < 24; k += 4) {
    s.c.Line(x + k, y - 4, x + k + 2, y, bone);
    s.c.Line(x + k, y + 4, x + k + 2, y, bone);
  }
  s.c.FillEllipse(x - 3, y, 4, 3.5, bone);
  s.c.Put(x - 4, y - 1, SpriteInk('e'));
  s.c.FillPolygon({{x + 28.0, y + 0.0}, {x + 34.0, y - 5.0}, {x + 34.0, y + 5.0}}, bone);
}

// Laia cheering with her arms bent at the elbows: the forearms above them lean outwards.
const Sprite& LaiaCheerElbows() {
  static const Sprite s = [] {
    Sprite out;
    for (const auto& r : sprites::LaiaCheer().rows) out.rows.push_back(".." + r + "..");
    const std::size_t w = out.rows[0].size();
    // Her hands and forearms lean out from the elbows: two cells out at the top, one at
    // the elbow's row, the upper arms as they were.
    for (std::size_t y = 0; y < 6; ++y) {
      const std::size_t shift = y < 4 ? 2 : 1;
      std::string& r = out.rows[y];
      const std::string old = r;
      for (std::size_t x = 2; x < 5; ++x) r[x] = '.', r[w - 1 - x] = '.';
      for (std::size_t x = 2; x < 5; ++x) {
        if (old[x] != '.') r[x - shift] = old[x];
        if (old[w - 1 - x] != '.') r[w - 1 - x + shift] = old[w - 1 - x];
      }
    }
    return out;
  }();
  return s;
}

// The big fish in mid-leap, drawn at the picture's own size in the characters' silver: a
// body bent along a curve from the root of its tail to the snout, deep behind the head and
// narrowing to the tail, a dark back, a pale belly, a dorsal fin, a forked tail of two
// tapering lobes, and its mouth at the snout where the line pulls it.
void LeapingFish(Scene& s, std::pair<double, double> tail, std::pair<double, double> bend,
                 std::pair<double, double> snout) {
  constexpr int kX0 = 120, kY0 = 50, kW = 110, kH = 80;
  std::vector<int> mask(kW * kH, -1);
  auto put = [&](int x, int y, int c) {
    if (x >= kX0 && y >= kY0 && x < kX0 + kW && y < kY0 + kH)
      mask[static_cast<std::size_t>((y - kY0) * kW + x - kX0)] = c;
  };
  auto at = [&](int x, int y) {
    if (x < kX0 || y < kY0 || x >= kX0 + kW || y >= kY0 + kH) return -1;
    return mask[static_cast<std::size_t>((y - kY0) * kW + x - kX0)];
  };
  auto curve = [&](double t) {
    return std::pair<double, double>(
        (1 - t) * (1 - t) * tail.first + 2 * (1 - t) * t * bend.first + t * t * snout.first,
        (1 - t) * (1 - t) * tail.second + 2 * (1 - t) * t * bend.second + t * t * snout.second);
  };
  auto tangent = [&](double t) {
    const double x = 2 * (1 - t) * (bend.first - tail.first) + 2 * t * (snout.first - bend.first);
    const double y =
        2 * (1 - t) * (bend.second - tail.second) + 2 * t * (snout.second - bend.second);
    const double l = std::hypot(x, y);
    return std::pair<double, double>(x / l, y / l);
  };
  // Half its depth along the body: slim at the tail, deepest behind the head, a pointed snout.
  auto depth = [](double t) {
    return t < 0.6 ? 2 + 7 * std::sin(t / 0.6 * 1.5708) : 9 * std::pow((1 - t) / 0.4, 0.7);
  };
  // A point `along` the body and `across` it (positive towards the belly).
  auto point = [&](double t, double across) {
    const auto [cx, cy] = curve(t);
    const auto [tx, ty] = tangent(t);
    return std::pair<double, double>(cx - ty * across, cy + tx * across);
  };
  // The fins first, so the body lies over their roots: the dorsal fin swept back along the
  // back, a small fin under the belly, and the tail's two lobes.
  const auto fin = SpriteInk('M'), dark = SpriteInk('F');
  auto polygon = [&](const std::vector<std::pair<double, double>>& pts, int c) {
    Canvas scratch;
    scratch.FillPolygon(pts, 1);
    for (int y = kY0; y < kY0 + kH; ++y)
      for (int x = kX0; x < kX0 + kW; ++x)
        if (scratch.At(x, y) == 1) put(x, y, c);
  };
  polygon({point(0.74, -depth(0.74) * 0.8), point(0.52, -depth(0.52) * 0.8),
           point(0.48, -depth(0.48) - 7), point(0.56, -depth(0.56) - 5)},
          fin);
  polygon({point(0.34, depth(0.34) * 0.9), point(0.24, depth(0.24)), point(0.2, depth(0.2) + 5)},
          fin);
  {
    const auto [tx, ty] = tangent(0);
    for (int lobe : {-1, 1}) {
      // Each lobe spreads back from the root at 35 degrees off the body's line, tapering.
      const double a = lobe * 0.62, bx = -tx, by = -ty;
      const double dx = bx * std::cos(a) - by * std::sin(a),
                   dy = bx * std::sin(a) + by * std::cos(a);
      const double rx = tail.first, ry = tail.second;
      polygon({{rx - ty * 2.5, ry + tx * 2.5},
               {rx + ty * 2.5, ry - tx * 2.5},
               {rx + dx * 15 + lobe * dy * 1.0, ry + dy * 15 - lobe * dx * 1.0},
               {rx + dx * 10 - lobe * dy * 2.5, ry + dy * 10 + lobe * dx * 2.5}},
              lobe < 0 ? fin : dark);
    }
  }
  // The body: for each pixel the nearest point of the curve, shaded across it from the dark
  // back to the pale belly, with a bright streak along its side.
  std::vector<std::pair<double, double>> samples;
  for (int i = 0; i <= 240; ++i) samples.push_back(curve(i / 240.0));
  for (int y = kY0; y < kY0 + kH; ++y)
    for (int x = kX0; x < kX0 + kW; ++x) {
      double best = 1e9;
      int bi = 0;
      for (int i = 0; i <= 240; ++i) {
        const double d = std::hypot(x + 0.5 - samples[static_cast<std::size_t>(i)].first,
                                    y + 0.5 - samples[static_cast<std::size_t>(i)].second);
        if (d < best) best = d, bi = i;
      }
      const double t = bi / 240.0;
      const auto [tx, ty] = tangent(t);
      const double px = x + 0.5 - samples[static_cast<std::size_t>(bi)].first,
                   py = y + 0.5 - samples[static_cast<std::size_t>(bi)].second;
      const double along = px * tx + py * ty, across = -px * ty + py * tx;
      if ((bi == 0 && along < -0.5) || (bi == 240 && along > 0.3)) continue;
      const double h = std::max(0.6, depth(t)) * (across < 0 ? 0.88 : 1.1);
      if (std::abs(across) > h) continue;
      const double v = across / h;
      char c = v < -0.5 ? 'F' : (v < -0.1 ? 'M' : (v < 0.4 ? 'f' : 'a'));
      if (v > -0.12 && v < 0.06 && t > 0.15 && t < 0.74) c = 'w';
      if (t > 0.76 && t < 0.785 && v > -0.5 && v < 0.75) c = 'M';  // the gill's edge
      put(x, y, SpriteInk(c));
    }
  // The eye behind the snout, on the back's side of the line, and the mouth at the tip.
  const auto [eyeX, eyeY] = point(0.87, -2.2);
  put(static_cast<int>(eyeX), static_cast<int>(eyeY), SpriteInk('e'));
  put(static_cast<int>(eyeX) + 1, static_cast<int>(eyeY), SpriteInk('e'));
  put(static_cast<int>(eyeX), static_cast<int>(eyeY) + 1, SpriteInk('e'));
  put(static_cast<int>(eyeX) + 1, static_cast<int>(eyeY) + 1, SpriteInk('e'));
  put(static_cast<int>(eyeX), static_cast<int>(eyeY), SpriteInk('w'));
  for (double t = 0.93; t <= 1.0; t += 0.01) {
    const auto [mx, my] = point(t, 0.8);
    put(static_cast<int>(mx), static_cast<int>(my), ink::kOutline);
  }
  // Onto the picture, with the one-pixel dark outline the characters have.
  for (int y = kY0 - 1; y <= kY0 + kH; ++y)
    for (int x = kX0 - 1; x <= kX0 + kW; ++x) {
      if (at(x, y) >= 0)
        s.c.Put(x, y, at(x, y));
      else if (at(x - 1, y) >= 0 || at(x + 1, y) >= 0 || at(x, y - 1) >= 0 || at(x, y + 1) >= 0)
        s.c.Put(x, y, ink::kOutline);
    }
}

std::vector<Picture> FishScene() {
  std::vector<Picture> out;
  // The fisherman stands at the end of his pier; his front hand (the grid's right one, drawn
  // mirrored to face Laia) is where the rod starts.
  const int manX = kPierRight - 40, manY = kPierStand - 48;
  const int handX = manX + 3, handY = manY + 29;
  const int bobX = 198, bobY = 128;  // the float, out on the lake behind the pier
  {
    Scene s;
    LakeBackdrop(s);
    Actor(s, sprites::TankyIdle(), 14, 190 - 36, 2);
    Actor(s, sprites::LaiaStand(), 72, 190 - 52, 2);
    Actor(s, sprites::OldMan(), manX, manY, 2, true);
    Rod(s, handX, handY, manX - 12, manY + 8, manX - 30, manY - 16, bobX, bobY, 10);
    s.c.FillEllipse(bobX, bobY, 2, 1.4, SpriteInk('r'));
    s.c.Put(bobX, bobY - 2, ink::kWhite);
    LateAfternoon(s);
    LakeSun(s);
    StoryCaption(s, "THE FISHERMAN TRIES HIS NEW FISHING ROD.", nullptr, true);
    out.push_back(Local("mouse1.gif", s,
                        "The fisherman casts the new rod from the pier; Laia and Tanky watch."));
  }
  {
    Scene s;
    LakeBackdrop(s);
    Actor(s, sprites::TankyIdle(), 14, 190 - 36, 2);
    Actor(s, sprites::LaiaStand(), 72, 190 - 52, 2);
    Actor(s, sprites::OldMan(), manX, manY, 2, true);
    // Something pulls: the rod bows down towards the float and the line is taut.
    Rod(s, handX, handY, manX - 16, manY - 20, manX - 34, manY - 2, bobX, bobY + 1, 0);
    Splash(s, bobX, bobY + 1, 16);
    Surprise(s, manX + 12, manY - 30);
    LateAfternoon(s);
    LakeSun(s);
    StoryCaption(s, "SOMETHING BIG BITES!", nullptr, true);
    out.push_back(
        Local("mouse2.gif", s, "A bite: the rod bends, the water splashes, the old man starts."));
  }
  {
    Scene s;
    LakeBackdrop(s);
    Actor(s, sprites::TankyIdle(), 14, 190 - 36, 2);
    Actor(s, LaiaCheerElbows(), 64, 190 - 56, 2);
    Actor(s, sprites::OldMan(), manX, manY, 2, true);
    Splash(s, 158, 117, 22);  // where it left the water, under its tail
    // The fish leaps out of the water in an arc, head up, the line taut from its mouth and
    // the rod bowed hard under its weight.
    const int mouthX = 200, mouthY = 75;  // the snout's tip, where the line pulls
    LeapingFish(s, {160, 101}, {165, 76}, {mouthX, mouthY});
    // The rod bowed towards the fish, its tip pointing along the taut line.
    Rod(s, handX, handY, manX - 10, manY - 30, manX - 34, manY - 26, mouthX + 1, mouthY, 0, 'A');
    for (int i = 0; i < 12; ++i)  // drops thrown off as it leaves the water
      s.c.FillEllipse(136 + Hash01(i, 1, 8) * 56, 96 + Hash01(i, 2, 8) * 24, 1.0, 1.6,
                      i % 3 ? ink::kWhite : s.ramps.at("water").At(1));
    LateAfternoon(s);
    LakeSun(s);
    StoryCaption(s, "AND OUT COMES A BIG FISH!", nullptr, true);
    out.push_back(
        Local("mouse3.gif", s,
              "A big silver fish leaps out of the lake, the line taut from its mouth and the "
              "rod bowed under it; Laia cheers."));
  }
  {
    Scene s;
    LakeBackdrop(s);
    Actor(s, sprites::TankyIdle(), 10, 190 - 36, 2);
    // On the shore he holds the fish out by its tail, his arm stretched towards Laia; she
    // hugs it against her at her waist, both hands under its belly.
    const Sprite& fish = poses::LongFish();
    const int laiaX = 82, laiaY = 190 - 52;
    const int fishX = laiaX + 2, fishY = laiaY + 25;
    Actor(s, poses::LaiaHug(), laiaX, laiaY, 2);
    // His fist round the narrow of the tail; the tail fin beyond it, in front of his sleeve.
    const int fistX = fishX + 2 * 14 - 1;
    Actor(s, poses::OldManOffer(), fistX, fishY + 6 - 28, 2, true);
    DrawSprite(s.c, fish, fishX, fishY, 2);
    DrawSprite(s.c, poses::Fist(), fistX, fishY + 5, 2);
    // Her two hands under it, at the ends of her arms.
    DrawSprite(s.c, poses::Fist(), laiaX + 6, fishY + 13, 2);
    DrawSprite(s.c, poses::Fist(), laiaX + 22, fishY + 13, 2);
    LateAfternoon(s);
    LakeSun(s);
    StoryCaption(s, "HERE IS A BIG FISH! PLEASE TAKE IT.", nullptr, true);
    out.push_back(
        Local("mouse4.gif", s,
              "On the shore the fisherman's arm reaches out holding the long silver fish by "
              "the narrow of its tail; Laia takes it in both arms at her waist."));
  }
  {
    Scene s;
    LakeBackdrop(s);
    Actor(s, sprites::OldMan(), manX, manY, 2, true);  // back on his pier
    // They go off to the left, away from the pier: Laia in front, Tanky behind her with the
    // fish lying on his hull behind the dome, dome and aerial in front of it.
    const int tankyX = 92, tankyY = 190 - 36;
    DrawSprite(s.c, poses::LongFish(), tankyX + 6, tankyY - 2, 2);
    Actor(s, sprites::TankyCheer(), tankyX, tankyY, 2, true);
    Actor(s, sprites::LaiaWalk(), 36, 190 - 52, 2, true);
    LateAfternoon(s);
    LakeSun(s);
    StoryCaption(s, "LAIA AND TANKY CARRY THE FISH AWAY.", "WHO MIGHT NEED IT?", true);
    out.push_back(
        Local("mouse5.gif", s,
              "Laia walks on, away from the pier, the big fish riding on Tanky's hull behind "
              "his dome; the fisherman stays on his pier."));
  }
  return out;
}

// The diamond seen close, drawn at the picture's own pixel size: a brilliant cut seen from a
// little above, the table a thin band on top, a crown of star, kite and girdle facets, a thin
// bright girdle and a pavilion of eight facets down to the point, each facet a tone of its
// own lit from the upper left, and bright edges between them.
void Gem(Scene& s, double cx, double top, double width, double height) {
  Ramp gem =
      s.Get("gem", 10,
            {{4, 10, 30}, {10, 24, 48}, {20, 40, 60}, {36, 54, 63}, {52, 62, 63}, {63, 63, 63}});
  const double gw = width / 2, tw = width * 0.27;
  const double girdle = top + height * 0.3, culet = top + height;
  auto tone = [&](double midX, double shade) {  // lit from the upper left
    return gem.At(std::clamp(shade - 0.25 * (midX - cx) / gw, 0.0, 1.0));
  };
  // The table: a thin band, brightest.
  s.c.FillPolygon({{cx - tw, top}, {cx + tw, top}, {cx + tw - 3, top - 4}, {cx - tw + 3, top - 4}},
                  gem.At(0.8));
  s.c.Line(static_cast<int>(cx - tw + 3), static_cast<int>(top - 4), static_cast<int>(cx + tw - 3),
           static_cast<int>(top - 4), ink::kWhite);
  // The crown: between the table's edge (4 parts) and the girdle (8 parts).
  std::vector<double> t(5), g(9);
  for (int i = 0; i <= 4; ++i) t[static_cast<std::size_t>(i)] = cx - tw + 2 * tw * i / 4;
  for (int j = 0; j <= 8; ++j) g[static_cast<std::size_t>(j)] = cx - gw + 2 * gw * j / 8;
  const double crownShade[] = {0.85, 0.6, 0.75, 0.45};
  for (int i = 0; i < 4; ++i) {
    const auto ti = t[static_cast<std::size_t>(i)], ti1 = t[static_cast<std::size_t>(i + 1)];
    const auto g0 = g[static_cast<std::size_t>(2 * i)], g1 = g[static_cast<std::size_t>(2 * i + 1)],
               g2 = g[static_cast<std::size_t>(2 * i + 2)];
    const double mid = (ti + ti1) / 2;
    s.c.FillPolygon({{ti, top}, {g0, girdle}, {g1, girdle}}, tone(g0, crownShade[i] - 0.15));
    s.c.FillPolygon({{ti1, top}, {g1, girdle}, {g2, girdle}},
                    tone(g2, crownShade[(i + 1) % 4] - 0.2));
    s.c.FillPolygon({{ti, top}, {ti1, top}, {g1, girdle}}, tone(mid, crownShade[i] + 0.1));
  }
  // The pavilion: eight facets from the girdle to the point.
  const double pavShade[] = {0.55, 0.3, 0.7, 0.2, 0.6, 0.15, 0.45, 0.1};
  for (int j = 0; j < 8; ++j) {
    const auto a = g[static_cast<std::size_t>(j)], b = g[static_cast<std::size_t>(j + 1)];
    s.c.FillPolygon({{a, girdle + 1}, {b, girdle + 1}, {cx, culet}},
                    tone((a + b) / 2, pavShade[j]));
  }
  // The edges between the facets catch the light.
  for (int i = 0; i <= 4; ++i) {
    s.c.Line(static_cast<int>(t[static_cast<std::size_t>(i)]), static_cast<int>(top),
             static_cast<int>(g[static_cast<std::size_t>(2 * i)]), static_cast<int>(girdle),
             gem.At(0.9));
    if (i < 4)
      s.c.Line(static_cast<int>(t[static_cast<std::size_t>(i)]), static_cast<int>(top),
               static_cast<int>(g[static_cast<std::size_t>(2 * i + 1)]), static_cast<int>(girdle),
               gem.At(0.75));
    if (i > 0)
      s.c.Line(static_cast<int>(t[static_cast<std::size_t>(i)]), static_cast<int>(top),
               static_cast<int>(g[static_cast<std::size_t>(2 * i - 1)]), static_cast<int>(girdle),
               gem.At(0.75));
  }
  for (int j = 0; j <= 8; ++j)
    s.c.Line(static_cast<int>(g[static_cast<std::size_t>(j)]), static_cast<int>(girdle) + 1,
             static_cast<int>(cx), static_cast<int>(culet), gem.At(j % 2 ? 0.55 : 0.8));
  s.c.Line(static_cast<int>(cx - tw), static_cast<int>(top), static_cast<int>(cx + tw),
           static_cast<int>(top), gem.At(1));
  for (int k = 0; k <= 1; ++k)  // the girdle
    s.c.Line(static_cast<int>(cx - gw), static_cast<int>(girdle) + k, static_cast<int>(cx + gw),
             static_cast<int>(girdle) + k, k == 0 ? ink::kWhite : gem.At(0.7));
  Sparkle(s, static_cast<int>(cx - tw / 2), static_cast<int>(top - 2), 5, ink::kWhite);
}

// One joint of a finger or a thumb seen close: a rounded, tapering limb shaded across its
// width (lit on the left), with a crease where it bends, or the nail when it is the tip.
void Finger(Scene& s, const Ramp& skin, const Ramp& nail, double x0, double y0, double x1,
            double y1, double r0, double r1, bool tip) {
  const double vx = x1 - x0, vy = y1 - y0, len = std::hypot(vx, vy);
  const double ux = vx / len, uy = vy / len;
  for (int py = static_cast<int>(std::min(y0, y1) - r0 - 2);
       py <= static_cast<int>(std::max(y0, y1) + r0 + 2); ++py)
    for (int px = static_cast<int>(std::min(x0, x1) - r0 - 2);
         px <= static_cast<int>(std::max(x0, x1) + r0 + 2); ++px) {
      const double dx = px + 0.5 - x0, dy = py + 0.5 - y0;
      const double along = std::clamp((dx * ux + dy * uy) / len, 0.0, 1.0);
      const double across = dx * -uy + dy * ux;  // to the limb's left (negative) or right
      const double r = r0 + (r1 - r0) * along;
      const double ex = dx - along * vx, ey = dy - along * vy;
      const double d = std::hypot(ex, ey);
      if (d > r + 1) continue;
      if (d > r) {
        s.c.Put(px, py, skin.first);  // the outline, in the skin's darkest shade
        continue;
      }
      // Shaded in whole steps of the ramp: a dither would read as grain on skin this close.
      const double u = std::clamp(across / r, -1.0, 1.0);
      double lit = 0.78 - 0.4 * u - 0.3 * u * u;
      if (!tip && along > 0.92) lit -= 0.25;  // the crease at the joint
      const bool onNail = tip && along > 0.72 && std::abs(u) < 0.55 && d < r * 0.8;
      s.c.Put(px, py, onNail ? nail.At(0.9 - 0.4 * u) : skin.At(lit));
    }
}

std::vector<Picture> DiamondScene() {
  std::vector<Picture> out;
  const int manX = 200, manY = 186 - 52;
  {
    Scene s;
    VillageBackdrop(s);
    Actor(s, sprites::TankyIdle(), 14, 186 - 36, 2);
    Actor(s, sprites::LaiaStand(), 72, 186 - 52, 2);
    // He holds the big fish across his chest in both hands, amazed at its size.
    Actor(s, sprites::Villager(), manX, manY, 2, true);
    DrawSprite(s.c, poses::LongFish(), manX - 6, manY + 24, 2, true);
    Hand(s, manX + 3, manY + 34);
    Hand(s, manX + 25, manY + 34);
    Surprise(s, manX + 12, manY - 28);
    StoryCaption(s, "THE HUNGRY MAN TAKES THE FISH.", nullptr, true);
    out.push_back(Local("mouse21.gif", s,
                        "The hungry villager holds the big fish across his chest in both hands, "
                        "amazed."));
  }
  {
    Scene s;
    s.share = 2;  // a full table: its glows share near colours
    VillageBackdrop(s);
    Actor(s, sprites::TankyIdle(), 14, 186 - 36, 2);
    Actor(s, sprites::LaiaStand(), 72, 186 - 52, 2);
    Campfire(s, 150, 186);
    // The fish roasts on a spit between two forked sticks; he turns it by its crank.
    const Sprite& fish = poses::LongFish();
    DrawSprite(s.c, fish, 150 - fish.Width(), 147, 2);
    for (int sx : {126, 174}) {
      s.c.Line(sx, 186, sx, 158, SpriteInk('B'));
      s.c.Line(sx + 1, 186, sx + 1, 158, SpriteInk('b'));
      s.c.Line(sx, 159, sx - 3, 154, SpriteInk('B'));
      s.c.Line(sx + 1, 159, sx + 4, 154, SpriteInk('B'));
    }
    s.c.Line(120, 156, 182, 156, SpriteInk('b'));
    s.c.Line(120, 157, 182, 157, SpriteInk('B'));
    s.c.Line(182, 156, 182, 163, SpriteInk('b'));  // the crank
    s.c.Line(182, 163, 186, 163, SpriteInk('b'));
    Wisp(s, 151, 143, 44, 0.55, 145);  // from the fire behind the fish
    Actor(s, poses::VillagerTend(), 184, manY, 2, true);
    Hand(s, 183, 161);  // on the crank
    RimLight(s, 60, 100, 260, 199, 150, 172, FlameRamp(s).At(0.8), 1.0, 80);
    StoryCaption(s, "HE COOKS IT OVER A FIRE...", nullptr, true);
    out.push_back(Local("mouse22.gif", s,
                        "He roasts the fish on a spit over a crackling campfire, turning it by its "
                        "crank; a thin wisp of smoke curls up."));
  }
  {
    Scene s;
    VillageBackdrop(s);
    Actor(s, sprites::TankyCheer(), 14, 186 - 36, 2);
    Actor(s, sprites::LaiaStand(), 72, 186 - 52, 2);
    // The fire has burnt down: charred logs, a few embers and one thin wisp of smoke.
    Ramp fire =
        s.Get("fire", 8, {{30, 4, 2}, {52, 14, 4}, {63, 36, 8}, {63, 54, 20}, {63, 63, 50}});
    const int fx = 140, fb = 188;
    s.Glow(fx, fb - 3, 16, fire, 0.35);
    for (int d = 0; d < 2; ++d) {
      s.c.Line(fx - 11, fb - 5 + d, fx + 11, fb + d, SpriteInk('B'));
      s.c.Line(fx + 11, fb - 5 + d, fx - 11, fb + d, SpriteInk('k'));
    }
    for (int i = 0; i < 9; ++i)
      s.c.Put(fx - 6 + static_cast<int>(Hash01(i, 1, 17) * 12),
              fb - 3 + static_cast<int>(Hash01(i, 2, 17) * 3), fire.At(0.3 + 0.5 * (i % 3) / 2.0));
    Wisp(s, fx, fb - 6, 34, 0.4, fb - 4);  // the last of the smoke
    // The bones on a plate beside it.
    Ramp plate = s.Get("plate", 4, {{12, 22, 40}, {26, 38, 52}, {40, 48, 58}});
    s.c.FillEllipse(179, 189, 24, 5, SpriteInk('N'));  // its shadow on the street
    s.c.FillEllipse(178, 187, 23, 5, plate.At(0));
    s.c.FillEllipse(178, 186, 21, 4, plate.At(0.55));
    s.c.FillEllipse(178, 186, 14, 2.5, plate.At(1));
    FishBones(s, 164, 185);
    // The villager, full and happy, a hand on his belly; hearts rise over his head.
    Actor(s, poses::VillagerFed(), manX + 8, manY, 2, true);
    DrawSprite(s.c, poses::Heart(), 230, 116, 2);
    DrawSprite(s.c, poses::Heart(), 214, 100, 2);
    DrawSprite(s.c, poses::Heart(), 238, 84, 2);
    StoryCaption(s, "...AND EATS IT ALL UP!", nullptr, true);
    out.push_back(
        Local("mouse23.gif", s,
              "Full and happy: the villager smiles with his eyes shut, a hand on his rounder "
              "belly, hearts rising over his head; the bones lie on a plate by the burnt-down "
              "fire."));
  }
  {
    Scene s;
    s.share = 2;  // a full table: its glows share near colours
    Ramp bg = s.Sky({{2, 2, 10}, {6, 6, 22}, {14, 12, 34}, {22, 20, 44}});
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        s.c.RampPut(x, y, bg.first, bg.count, 1 - std::hypot(x - 160.0, (y - 112) * 1.4) / 200);
    Ramp ray = s.Get("ray", 4, {{30, 30, 50}, {44, 50, 60}, {60, 63, 63}});
    for (int y = 0; y < 200; ++y)  // rays of light around the diamond
      for (int x = 0; x < 320; ++x) {
        double a = std::atan2(y - 112.0, x - 160.0);
        double d = std::hypot(x - 160.0, y - 112.0);
        double beam = std::pow(std::abs(std::cos(a * 6)), 12);
        if (d > 20) s.Light(x, y, ray.At(1), beam * 0.8 * std::max(0.0, 1 - d / 190));
      }
    Ramp halo = s.Get("diamond-halo", 3, {{30, 44, 60}, {46, 58, 63}, {63, 63, 63}});
    s.Glow(160, 112, 60, halo, 0.9);
    // Laia's hands cupped under the stone, seen from above as she holds them out: her teal
    // sleeves come in from below, the palms make a bowl the stone sits in, the fingers rise
    // behind it and the thumbs curl in over its sides.
    Ramp skin =
        s.Get("hands", 10,
              {{20, 10, 7}, {34, 20, 14}, {48, 32, 23}, {58, 42, 31}, {63, 51, 40}, {63, 58, 50}});
    Ramp nail = s.Get("nails", 3, {{54, 40, 38}, {63, 52, 48}, {63, 60, 58}});
    const Ramp pad{skin.first + 5, 4};
    Ramp sleeve = s.Get("sleeve", 6, {{2, 14, 16}, {3, 25, 25}, {8, 42, 36}, {26, 58, 46}});
    for (int side : {-1, 1})  // the wrists, from the cuffs up into the heels of the hands
      Finger(s, skin, nail, 160 + side * 31, 192, 160 + side * 26, 168, 8.5, 10.0, false);
    for (int side : {-1, 1}) {
      // The forearm in its sleeve, from the corner up to the wrist, rounded and folded.
      const double wx = 160 + side * 31, wy = 192, bx = 160 + side * 66, by = 248;
      for (int py = 170; py < 200; ++py)
        for (int px = 0; px < kWidth; ++px) {
          const double vx = bx - wx, vy = by - wy, len = std::hypot(vx, vy);
          const double dx = px + 0.5 - wx, dy = py + 0.5 - wy;
          double along = (dx * vx + dy * vy) / (len * len);
          if (along > 1) continue;
          const double r = 11 + 6 * std::max(0.0, along);
          // The cuff's end is round: beyond the wrist, the disc of the opening.
          if (along < 0 && std::hypot(dx, dy) > r + 1) continue;
          const double across = (dx * -vy + dy * vx) / len * side;  // outer side positive
          if (std::abs(across) > r + 1) continue;
          if (std::abs(across) > r) {
            s.c.Put(px, py, sleeve.first);
            continue;
          }
          const double u = across / r;
          double lit = 0.75 - 0.35 * u * side - 0.35 * u * u;
          if (std::sin(along * 11 + u * 2.5) > 0.86) lit -= 0.35;  // the folds of the sleeve
          if (along < 0.12) lit += 0.2;                            // its cuff
          if (std::abs(along - 0.13) < 0.012) lit -= 0.3;          // the cuff's seam
          along = std::max(along, 0.0);
          s.c.RampPut(px, py, sleeve.first, sleeve.count, lit);
        }
    }
    // The palms: two cupped hands, each its own bowl with a rounded heel, tilted in so their
    // little-finger sides meet along the middle, each shaded round on its own. `front` draws only
    // their near rims, laid again over the stone.
    auto palms = [&](bool front) {
      for (int py = 132; py < 184; ++py)
        for (int px = 100; px < 221; ++px) {
          const int side = px < 160 ? -1 : 1;
          const double cx = 160 + side * 22, cy = 158, a = -side * 0.22;
          const double dx = px + 0.5 - cx, dy = py + 0.5 - cy;
          const double u = (dx * std::cos(a) + dy * std::sin(a)) / 25,
                       v = (-dx * std::sin(a) + dy * std::cos(a)) / 16.5;
          const double d = u * u + v * v;
          if (d > 1.1) continue;
          const double lip = 151 + std::abs(px - 160) * 0.08;
          if (front && py < lip) continue;
          if (d > 1) {
            s.c.Put(px, py, skin.first);
            continue;
          }
          // Rounded: brighter towards the rim and the heel, turning into shade on the outer
          // side, and a soft shade under the stone.
          const double r = std::sqrt(d);
          double lit = 0.5 + 0.28 * r - 0.16 * u * side + 0.1 * std::max(0.0, v) -
                       0.15 * std::max(0.0, 1 - std::hypot(u + 0.5 * side, v + 0.5) / 0.7);
          if (std::abs(px + 0.5 - 160) < 1) lit = 0.15;  // where the two hands press together
          s.c.RampPut(px, py, skin.first, skin.count, std::clamp(lit, 0.1, 0.95));
        }
    };
    for (int side : {-1, 1})
      for (int f = 0; f < 4; ++f) {  // the fingers, rising behind the stone
        // Seen from the palm side: a fingertip's pad, in the skin's own light, not a nail.
        const double rootX = 160 + side * (42 - f * 8), rootY = 148;
        const double tipX = rootX + side * (2 - f * 2.0), tipY = 122 + f * 2;
        Finger(s, skin, pad, rootX, rootY, tipX, tipY, 4.4 - f * 0.2, 3.6 - f * 0.2, true);
      }
    palms(false);
    Gem(s, 160, 92, 84, 62);
    palms(true);
    for (int side : {-1, 1}) {  // the thumbs, from the hands' bases up along the stone's sides
      Finger(s, skin, nail, 160 + side * 36, 170, 160 + side * 40, 152, 5.2, 4.6, false);
      Finger(s, skin, nail, 160 + side * 40, 152, 160 + side * 36, 138, 4.6, 3.8, true);
    }
    Sparkle(s, 112, 90, 5, ink::kWhite);
    Sparkle(s, 206, 104, 4, ink::kWhite);
    Sparkle(s, 150, 66, 3, ink::kWhite);
    StoryCaption(s, "OH THANKS, HERE, TAKE THIS DIAMOND.", "I DON'T NEED IT!", true);
    out.push_back(Local("mouse24.gif", s,
                        "Close up: the diamond, a brilliant cut drawn at the picture's own size, "
                        "shining in Laia's cupped hands."));
  }
  {
    Scene s;
    s.share = 2;  // a full table: its glows share near colours
    s.keep = 32;  // only the rim light and the caption come after its glows
    Ramp sky = s.Sky(NightSky());
    s.c.VerticalRamp(0, 150, sky.first, sky.count);
    s.c.Stars(0, 120, 80, 61, SpriteInk('A'), ink::kWhite);
    Hills(s, 132, 8, 70, 62, "far-hills", {{2, 3, 10}, {5, 7, 18}, {9, 11, 24}});
    Tower(s, 262, 140, 22, 60, TowerKind::Dark, false, true, 0.9);  // the new tower, as in t1
    Battlements(s, 262, 140 - 60, 22, s.ramps.at("obsidian"));
    Meadow(s, 150, true);
    Tree(s, 30, 170, 30, true);
    // The diamond's beam points the way across the land.
    Ramp beam = s.Get("beam", 3, {{30, 44, 60}, {46, 58, 63}, {63, 63, 63}});
    const int laiaX = 96, laiaY = 192 - 2 * poses::LaiaRaise().Height();
    const int gemX = laiaX + 30 - 9, gemY = laiaY - 13;  // the diamond on her raised fist
    const double bx = gemX + 9, by = gemY + 6, ex = 258, ey = 104;
    for (int x = static_cast<int>(bx) + 8; x < ex; ++x) {
      double t = (x - bx) / (ex - bx);
      int y = static_cast<int>(by + (ey - by) * t);
      for (int d = -2; d <= 2; ++d)
        s.Light(x, y + d, beam.At(1 - std::abs(d) / 3.0), 1 - std::abs(d) * 0.3);
    }
    s.Glow(ex, ey, 12, beam, 0.6);  // where it falls on the tower's wall
    Actor(s, sprites::TankyIdle(), 40, 190 - 36, 2);
    Actor(s, poses::LaiaRaise(), laiaX, laiaY, 2);
    DrawSprite(s.c, sprites::Diamond(), gemX, gemY, 2);  // held high in her hand
    Hand(s, laiaX + 28, laiaY - 1);
    Moonlight(s);
    KeepLit(s, gemX, gemY, gemX + 18,
            gemY + 13);  // the diamond shines in the night, it is the light
    RimLight(s, 30, 110, 140, 199, bx, by, beam.At(1), 1.0, 70);
    StoryCaption(s, "THE DIAMOND'S LIGHT SHOWS A NEW TOWER!", nullptr, true);
    out.push_back(
        Local("mouse25.gif", s,
              "Night: Laia holds the diamond high in her raised fist; its beam points to the "
              "new dark tower with its battlements, runes and pointed roof on the horizon, "
              "and its light rims her in the moonlit dark."));
  }
  return out;
}

}  // namespace

std::vector<Picture> MakeTrades() {
  std::vector<Picture> all = FishScene();
  for (auto& p : DiamondScene()) all.push_back(std::move(p));
  return all;
}

Picture MakeGameOver() {
  Scene s;
  // Rows 0..31 carry the lines from the map, rows 96..143 those below a lost battle's text:
  // both are black, and the picture is designed around them: a storm sky between them, black
  // hills under the lower lines, the grave lit by the lightning below.
  Ramp sky = s.Sky({{0, 0, 0}, {2, 1, 5}, {5, 4, 11}, {9, 7, 17}, {14, 11, 23}});
  Ramp cloud =
      s.Get("storm-cloud", 8, {{2, 1, 4}, {6, 4, 10}, {12, 10, 20}, {22, 20, 34}, {38, 36, 52}});
  Ramp glow = s.Get("bolt", 4, {{20, 22, 44}, {36, 38, 58}, {52, 54, 63}});
  Ramp rain = s.Get("rain", 2, {{12, 14, 22}, {20, 22, 32}});
  Ramp earth = s.Get("earth", 8, {{1, 1, 2}, {4, 4, 7}, {8, 8, 12}, {14, 14, 20}, {24, 24, 32}});
  Ramp grass = s.Get("night-grass", 4, {{2, 5, 5}, {5, 10, 10}, {9, 16, 16}});
  Ramp window = s.Get("window", 2, {{50, 34, 8}, {63, 54, 20}});
  s.c.VerticalRamp(32, 100, sky.first, sky.count, 0.15, 1.0);
  const double boltX = 86;
  // Clouds: a low, heavy ceiling, lit from below near the bolt.
  for (int y = 32; y < 74; ++y)
    for (int x = 0; x < 320; ++x) {
      double n = ValueNoise(x / 26.0, y / 7.0, 51) * 0.7 + ValueNoise(x / 9.0, y / 4.0, 52) * 0.3;
      double cover = n - (y - 32) / 60.0;
      if (cover < 0.25) continue;
      double lightUp = std::max(0.0, 1 - std::hypot(x - boltX, (y - 50) * 2.5) / 150.0);
      s.c.RampPut(x, y, cloud.first, cloud.count,
                  0.15 + 0.25 * (cover - 0.25) + 0.7 * lightUp * lightUp + (y - 32) * 0.004);
    }
  // The far tower of the wizard on the right, with one lit window glowing in the rain.
  const int tx = 276;
  Ramp farHill = s.Get("far-hill", 4, {{4, 3, 9}, {8, 6, 15}, {13, 11, 22}});
  for (int x = 0; x < 320; ++x) {  // a farther ridge, dim under the clouds
    const int crest = 74 + static_cast<int>(ValueNoise(x / 30.0, 8.5, 63) * 12);
    for (int y = crest; y < 96; ++y)
      s.c.RampPut(x, y, farHill.first, farHill.count, y == crest ? 0.9 : 0.35);
  }
  s.c.FillRect(tx - 6, 50, tx + 6, 96, ink::kBlack);
  for (int x = tx - 8; x <= tx + 8; x += 4) s.c.FillRect(x, 46, x + 1, 50, ink::kBlack);
  s.c.FillRect(tx - 8, 49, tx + 8, 50, ink::kBlack);
  s.c.FillPolygon({{tx - 9.0, 46.0}, {tx + 9.0, 46.0}, {tx + 0.0, 33.0}}, ink::kBlack);
  // The near hills: black from their crest down through the lower lines to the grave's
  // ground, with trees standing on them against the storm.
  std::vector<int> crest(kWidth);
  for (int x = 0; x < kWidth; ++x) {
    double n = ValueNoise(x / 46.0, 3.5, 61) * 0.7 + ValueNoise(x / 15.0, 4.5, 62) * 0.3;
    // A long hill rises on the right to where the tower stands; a saddle lies on the left.
    const double hill = 26 * std::exp(-std::pow((x - 268) / 70.0, 2)) +
                        10 * std::exp(-std::pow((x - 30) / 50.0, 2));
    crest[static_cast<std::size_t>(x)] = 90 + static_cast<int>(n * 8 - hill);
    for (int y = crest[static_cast<std::size_t>(x)]; y < 150; ++y) s.c.Put(x, y, ink::kBlack);
  }
  auto crestAt = [&](int x) {
    return crest[static_cast<std::size_t>(std::clamp(x, 0, kWidth - 1))];
  };
  // Pines: stacked tiers narrowing to the top.
  const int pines[][2] = {{112, 18}, {124, 12}, {186, 22}, {199, 15},
                          {214, 11}, {240, 17}, {300, 14}};
  for (const auto& p : pines) {
    const int px = p[0], h = p[1], foot = crestAt(px) + 2;
    s.c.FillRect(px, foot - 3, px + 1, foot, ink::kBlack);
    for (int tier = 0; tier < 3; ++tier) {
      const double top = foot - h + tier * h * 0.25, bottom = foot - 2 - (2 - tier) * h * 0.12;
      const double half = h * (0.22 + 0.08 * tier);
      s.c.FillPolygon({{px + 0.5, top}, {px + 0.5 + half, bottom}, {px + 0.5 - half, bottom}},
                      ink::kBlack);
    }
  }
  // A dead tree on the left hill, its bare branches against the storm.
  auto branch = [&](double x0, double y0, double x1, double y1, int w) {
    for (int d = 0; d < w; ++d)
      s.c.Line(static_cast<int>(x0) + d, static_cast<int>(y0), static_cast<int>(x1) + d,
               static_cast<int>(y1), ink::kBlack);
  };
  branch(30, 100, 34, 60, 4);
  branch(33, 72, 18, 52, 2);
  branch(34, 66, 52, 46, 2);
  branch(20, 56, 12, 48, 1);
  branch(46, 52, 58, 44, 1);
  branch(34, 62, 36, 42, 2);
  branch(48, 50, 44, 40, 1);
  // The bolt strikes the crest between the trees.
  const auto [hitX, hitY] =
      JaggedBolt(s, glow, boltX, 38, crestAt(boltX - 6) + 1, -0.3, 33, 1.0, 2, 12);
  (void)hitY;
  // The flash catches the silhouettes' edges facing it, above the lower lines only: where
  // the game prints, the hills stay black to the last pixel.
  const Canvas lit = s.c;
  for (int y = 36; y < 96; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (lit.At(x, y) != ink::kBlack) continue;
      const double dx = hitX - x, dy = 40 - y, d = std::hypot(dx, dy);
      const int nx = x + (dx > 0 ? 1 : -1), ny = y - 1;
      const bool edge = lit.At(nx, y) != ink::kBlack || lit.At(x, ny) != ink::kBlack;
      const double fall = std::clamp(1 - d / 170.0, 0.0, 1.0);
      if (edge && fall > 0.05) s.c.Put(x, y, cloud.At(0.25 + 0.6 * fall));
    }
  s.c.FillRect(tx - 1, 58, tx, 61, window.At(1));
  s.c.Put(tx - 1, 58, window.At(0));
  LightPool(s, tx, 59.5, 9, window.At(1), 0.45);  // the lamp inside glows in the rain
  // Rain, slanting in the wind, over the sky and the ground; never in the text rows.
  Rain(s, 170, 71, 0, 32, kWidth - 1, 95, rain.At(0), rain.At(1),
       [](const Scene& sc, int x, int y) {
         const int c = sc.c.At(x, y);  // not across the bolt itself
         return c != ink::kWhite && c != sc.ramps.at("bolt").At(1);
       });
  // The near ground below the lines, lit from the upper left by the flash.
  for (int y = 144; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      double ground = 146 + 4 * std::sin(x / 40.0);
      if (y < ground) continue;
      double lightHere = 0.42 - std::abs(x - 150.0) / 420.0 - (y - 150) * 0.002;
      s.c.RampPut(x, y, earth.first, earth.count,
                  lightHere + (ValueNoise(x / 6.0, y / 3.0, 44) - 0.5) * 0.16);
    }
  // The grave: a mound of fresh earth, the light on its left shoulder, a soft shadow to
  // the right; Laia's sword stands in it with her ribbon tied to the hilt.
  Ramp clay =
      s.Get("grave-earth", 8, {{3, 2, 3}, {7, 5, 6}, {12, 9, 9}, {20, 15, 13}, {30, 22, 18}});
  const double mx = 162, my = 198, mrx = 66, mry = 28;
  auto lightOf = [&](double x, double y) {
    // The mound as a dome: its slope faces the flash up on the left.
    const double u = (x - mx) / mrx, v = (y - my) / mry, d = u * u + v * v;
    if (d >= 1) return -1.0;
    const double h = std::sqrt(1 - d);
    const double nx = u, ny = v, nz = h * 0.8;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    return std::max(0.0, (-0.55 * nx - 0.6 * ny + 0.58 * nz) / len);
  };
  for (int y = 168; y < 200; ++y)
    for (int x = 94; x < 232; ++x) {
      const double l = lightOf(x + 0.5, y + 0.5);
      if (l < 0) continue;
      s.c.RampPut(x, y, clay.first, clay.count,
                  0.1 + 0.85 * l + (ValueNoise(x / 3.0, y / 2.0, 66) - 0.5) * 0.22);
    }
  for (int i = 0; i < 46; ++i) {  // clods of fresh earth, lit on top, shaded below
    const double cx = mx + (Hash01(i, 1, 67) - 0.5) * 2 * mrx * 0.85;
    const double cy = 176 + Hash01(i, 2, 67) * 22;
    const double l = lightOf(cx, cy);
    if (l < 0) continue;
    const double r = 1.2 + Hash01(i, 3, 67) * 1.4;
    s.c.FillEllipse(cx, cy + 0.6, r, r * 0.7, clay.At(0.05 + 0.5 * l));
    s.c.FillEllipse(cx - 0.4, cy - 0.2, r * 0.7, r * 0.45, clay.At(0.25 + 0.8 * l));
  }
  for (int x = 206; x < 260; ++x)  // its shadow on the ground
    for (int y = 190; y < 196; ++y)
      if (Hash01(x, y, 9) < 0.7 - (x - 206) / 80.0) s.c.Put(x, y, earth.At(0.05));
  Sword(s, 162, 153, -90, 28);  // its blade down in the earth, the grip in the rain
  // Her ribbon tied round the grip in a bow: two loops either side of the knot, and two tails
  // fluttering out in the wind.
  const int kx = 162, ky = 156;
  for (int side : {-1, 1}) {
    const double lx = kx + side * 5.5, ly = ky - 2;
    s.c.FillEllipse(lx, ly, 5.2, 3.4, SpriteInk('k'));
    s.c.FillEllipse(lx, ly, 4.2, 2.5, SpriteInk('h'));
    s.c.FillEllipse(lx, ly + 1, 3.6, 1.2, SpriteInk('H'));  // the loop's inside, in shade
    s.c.FillEllipse(lx + side * 0.8, ly, 1.6, 0.9, SpriteInk('k'));
    s.c.Put(static_cast<int>(lx) - side * 2, static_cast<int>(ly) - 2, SpriteInk('j'));
  }
  for (int t = 0; t < 2; ++t)  // the tails, blowing out to the right and down
    for (int k = 0; k < 17 - t * 4; ++k) {
      const int rx = kx + 1 + k + t,
                ry = ky + 1 + t * 3 +
                     static_cast<int>(std::lround(std::sin(k * 0.3 + t * 1.8) * 1.2 + k * 0.45));
      s.c.Put(rx, ry - 1, SpriteInk('k'));
      s.c.Put(rx, ry, SpriteInk(k % 5 == 2 ? 'j' : 'h'));
      s.c.Put(rx, ry + 1, SpriteInk('H'));
      s.c.Put(rx, ry + 2, SpriteInk('k'));
    }
  s.c.FillRect(kx - 2, ky - 3, kx + 2, ky + 1, SpriteInk('k'));  // the knot
  s.c.FillRect(kx - 1, ky - 2, kx + 1, ky, SpriteInk('H'));
  s.c.Put(kx, ky - 2, SpriteInk('h'));
  Rain(s, 90, 72, 0, 144, kWidth - 1, kHeight - 1, rain.At(0), rain.At(1));
  // Grass tufts and a few flowers laid at the mound.
  for (int i = 0; i < 60; ++i) {
    int x = static_cast<int>(Hash01(i, 1, 81) * 320),
        y = 152 + static_cast<int>(Hash01(i, 2, 81) * 46);
    if (s.c.At(x, y) < earth.first || s.c.At(x, y) >= earth.first + earth.count) continue;
    for (int k = 0; k < 3; ++k) s.c.Put(x + (k == 2 ? 1 : 0), y - k, grass.At(k / 2.0));
  }
  const int flowers[][2] = {{118, 188}, {128, 184}, {138, 190}, {190, 187}, {200, 183}, {210, 189}};
  for (int i = 0; i < 6; ++i) {
    int fx = flowers[i][0], fy = flowers[i][1];
    s.c.Line(fx, fy, fx, fy + 5, SpriteInk('O'));
    s.c.Put(fx + 1, fy + 3, SpriteInk('o'));
    s.c.FillEllipse(fx, fy, 1.6, 1.6, SpriteInk(i % 2 ? 'x' : 'w'));
    s.c.Put(fx, fy, SpriteInk('y'));
  }
  // The text rows, black to the last pixel.
  s.c.FillRect(0, 0, 319, 31, ink::kBlack);
  s.c.FillRect(0, 96, 319, 143, ink::kBlack);
  return Local("gm1.gif", s,
               "Game over: a storm at night; a jagged white-cored bolt lights the low clouds "
               "over black hills and pines, the wizard's tower far off on its hill with one "
               "lit window, slanting rain; below, lit by the flash, Laia's sword stands in a "
               "fresh mound of earth with her ribbon tied round its grip in a bow and a few "
               "flowers. Rows 1 to 4 and 13 to 18 are black for the lines.");
}

}  // namespace laia::picgen
