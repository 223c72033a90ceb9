// The pieces of the world, drawn with shaded forms and ordered dither as VGA pictures were.
#include "kit.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace laia::picgen {

// Maps a position from 0 to 1 onto a palette index, with out-of-range positions held at the ends.
// An 8-entry ramp at 0.75 gives 7 * 0.75 = 5.25, which rounds to first + 5.
int Ramp::At(double pos) const {
  pos = std::clamp(pos, 0.0, 1.0);
  return first + static_cast<int>(std::lround(pos * (count - 1)));
}

Scene::Scene() {
  SetCharacterColours(pal);
}

// The name is the key: once a ramp exists, later calls get it back and their count and stops are
// ignored. Two sets of colours therefore need two names. New ramps take the next free entries, and
// a ramp ending exactly on entry 255 still fits before the table counts as full.
Ramp Scene::Get(const std::string& name, int count, const std::vector<Rgb6>& stops) {
  auto it = ramps.find(name);
  if (it != ramps.end()) return it->second;
  if (next + count > 256) throw std::runtime_error("palette full at " + name);
  Ramp r{next, count};
  pal.Stops(next, count, stops);
  next += count;
  ramps[name] = r;
  return r;
}

// Marks the name before fetching the ramp. Nearest and TimeOfDay look these names up in ramps with
// at(), so a name in lamps needs a ramp of the same name.
Ramp Scene::Lamp(const std::string& name, int count, const std::vector<Rgb6>& stops) {
  lamps.insert(name);
  return Get(name, count, stops);
}

// The sky sits on the fixed entries 16 to 31 and is not entered in ramps, nor does it move next. A
// second call recolours the same entries, and with them any sky already drawn.
Ramp Scene::Sky(const std::vector<Rgb6>& stops) {
  pal.Stops(16, 16, stops);
  return Ramp{16, 16};
}

// Dithers between the colour already on the canvas and the new one, so it spends no palette entry.
// That makes it the fallback when MixFine has no room.
void Scene::Blend(int x, int y, int colour, double t) {
  if (t <= 0) return;
  c.Dither(x, y, c.At(x, y), colour, std::min(1.0, t));
}

void Scene::Glow(double cx, double cy, double radius, const Ramp& ramp, double strength) {
  const int over = ramp.At(0.75);  // the glow's own hue, not its white-hot core
  const int steps = share > 0 ? 16 : 8;
  // Where the glow covers what lies under it, it climbs its ramp to the core from the very
  // colour the fade ends in, so no hard disc shows.
  const double full = 1.0 / (2.2 * std::max(0.01, strength));
  for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius); ++y)
    for (int x = static_cast<int>(cx - radius); x <= static_cast<int>(cx + radius); ++x) {
      if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
      double d = std::hypot(x + 0.5 - cx, (y + 0.5 - cy) * 1.2) / radius;
      if (d >= 1) continue;
      double f = (1 - d) * (1 - d);
      double t = std::min(1.0, f * 2.2 * strength);
      int level = static_cast<int>(std::lround(t * steps));
      if (level <= 0) continue;
      if (level >= steps) {
        const double core = full < 1 ? std::clamp((f - full) / (1 - full), 0.0, 1.0) : 0.0;
        c.Put(x, y, ramp.At(0.75 + 0.25 * core));
        continue;
      }
      LightSixteenths(x, y, over, level);
    }
}

void Scene::Light(int x, int y, int colour, double t) {
  const int steps = share > 0 ? 16 : 8;
  const int level = static_cast<int>(std::lround(std::min(1.0, t) * steps));
  LightSixteenths(x, y, colour, level * 16 / steps);
}

void Scene::LightSixteenths(int x, int y, int colour, int sixteenths) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || sixteenths <= 0) return;
  if (sixteenths >= 16) {
    c.Put(x, y, colour);
    return;
  }
  const int under = c.At(x, y);
  int m = MixFine(under, colour, sixteenths);
  if (m < 0) {
    // The table is full: the nearest colour there is to the mix, never a pattern of dots.
    const Rgb6 a = pal.entry[static_cast<std::size_t>(under)];
    const Rgb6 b = pal.entry[static_cast<std::size_t>(colour)];
    auto lerp = [&](int u, int v) {
      return static_cast<int>(std::lround(u + (v - u) * sixteenths / 16.0));
    };
    m = Closest({lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)});
  }
  if (m >= 0) c.Put(x, y, m);
}

int Scene::Closest(Rgb6 colour) const {
  int best = -1, off = 1 << 20;
  auto consider = [&](int i) {
    const Rgb6 e = pal.entry[static_cast<std::size_t>(i)];
    const int d = (e.r - colour.r) * (e.r - colour.r) + (e.g - colour.g) * (e.g - colour.g) +
                  (e.b - colour.b) * (e.b - colour.b);
    if (d < off) {
      best = i;
      off = d;
    }
  };
  for (int i = 16; i < 32; ++i) consider(i);
  for (int i = ink::kFirstScene; i < next; ++i) consider(i);
  return best;
}

// Takes the level in eighths and doubles it, so its mixtures share MixFine's cache. LightPool
// builds its keys with the same doubling.
int Scene::Mix(int under, int over, int level, int reserve) {
  return MixFine(under, over, level * 2, reserve);
}

int Scene::MixFine(int under, int over, int sixteenths, int reserve) {
  auto key = std::make_tuple(under, over, sixteenths);
  auto it = mixes.find(key);
  if (it != mixes.end()) return it->second;
  const Rgb6 a = pal.entry[static_cast<std::size_t>(under)];
  const Rgb6 b = pal.entry[static_cast<std::size_t>(over)];
  auto lerp = [&](int u, int v) {
    return static_cast<int>(std::lround(u + (v - u) * sixteenths / 16.0));
  };
  const Rgb6 mixed{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
  // Room kept for the ramps drawn after the glow (a picture may know it needs less).
  reserve = std::min(reserve, keep);
  const bool full = next >= 256 - reserve;
  if (share > 0) {
    // Two steps of 63 are below what the eye parts on a screen; the nearest colour once the
    // table is full still reads as the same glow, where dots would read as a pattern.
    const auto [index, off] = Nearest(mixed);
    if (index >= 0 && (off <= share || (full && off <= 4 * share))) {
      mixes[key] = index;
      return index;
    }
  }
  if (full) return -1;
  int index = next++;
  pal.Set(index, mixed);
  mixes[key] = index;
  ownMixes[index] = key;
  return index;
}

// Finds the scene entry whose largest channel difference from the colour is smallest. On a tie the
// lower index wins. With no candidate it returns -1 and 64, one more than two 6-bit channels can
// differ.
std::pair<int, int> Scene::Nearest(Rgb6 colour) const {
  std::vector<bool> lamp(256, false);
  for (const auto& name : lamps) {
    const Ramp r = ramps.at(name);
    for (int i = r.first; i < r.first + r.count; ++i) lamp[static_cast<std::size_t>(i)] = true;
  }
  int best = -1, off = 64;
  for (int i = ink::kFirstScene; i < next; ++i) {
    // TimeOfDay leaves lamp entries ungraded. A mixture that borrowed one would stay bright while
    // the picture around it darkened.
    if (lamp[static_cast<std::size_t>(i)]) continue;
    const Rgb6 e = pal.entry[static_cast<std::size_t>(i)];
    const int d =
        std::max({std::abs(e.r - colour.r), std::abs(e.g - colour.g), std::abs(e.b - colour.b)});
    if (d < off) {
      best = i;
      off = d;
    }
  }
  return {best, off};
}

// Channels run from 0 to 63 as in the VGA palette, so {14, 30, 56} is about {57, 121, 227} in
// 8-bit colour.
std::vector<Rgb6> DaySky() {
  return {{14, 30, 56}, {22, 40, 60}, {36, 50, 62}, {52, 58, 62}};
}
std::vector<Rgb6> DuskSky() {
  return {{8, 6, 24}, {22, 10, 36}, {44, 16, 36}, {60, 30, 26}, {63, 48, 24}};
}
std::vector<Rgb6> NightSky() {
  return {{1, 1, 6}, {3, 4, 14}, {6, 9, 24}, {12, 16, 32}};
}
std::vector<Rgb6> StormSky() {
  return {{3, 1, 6}, {10, 4, 16}, {22, 8, 22}, {34, 10, 18}};
}

// Two ranges of hills in different colours must be given different names, since a repeated name
// brings back the first range's ramp.
void Hills(Scene& s, int y, int amplitude, double scale, unsigned seed, const std::string& name,
           const std::vector<Rgb6>& stops, int bottom) {
  Ramp r = s.Get(name, 8, stops);
  s.c.Ridge(y, amplitude, scale, seed, r.first, r.count, bottom);
}

void Meadow(Scene& s, int y, bool dark, int bottom) {
  Ramp g = dark ? s.Get("meadow-night", 6, {{2, 6, 6}, {6, 14, 12}, {10, 22, 16}})
                : s.Get("meadow", 8, {{8, 22, 6}, {18, 38, 8}, {32, 50, 12}, {46, 58, 22}});
  for (int py = y; py <= bottom; ++py)
    for (int x = 0; x < kWidth; ++x) {
      // Runs from 0 at the top row to 1 at the bottom. The max keeps a meadow of a single row from
      // dividing by zero.
      double depth = static_cast<double>(py - y) / std::max(1, bottom - y);
      double n = ValueNoise(x / 9.0, py / 4.0, 77) * 0.35 + ValueNoise(x / 3.0, py / 2.0, 78) * 0.2;
      // Grass darkens towards the viewer. With both noises at 0.5, n is 0.275, which puts the top
      // row at 0.775 and the bottom row at 0.425.
      s.c.RampPut(x, py, g.first, g.count, 0.75 - 0.35 * depth + n - 0.25);
    }
  // Tufts of grass catching the light.
  for (int i = 0; i < (bottom - y) * 3; ++i) {
    int x = static_cast<int>(Hash01(i, 9, 31) * kWidth);
    int py = y + 2 + static_cast<int>(Hash01(i, 10, 31) * std::max(1, bottom - y - 2));
    int h = 1 + static_cast<int>(Hash01(i, 11, 31) * 3);
    // The blade grows upwards from py in the ramp's brightest entry, with its root two entries
    // darker. A tuft one pixel high shows just the root shade.
    for (int k = 0; k < h; ++k) s.c.Put(x, py - k, g.first + g.count - 1 - (k == 0 ? 2 : 0));
  }
}

// Every measure follows from size. A tree of size 40 has a trunk of 7 pixels to either side of x,
// 15 in all, which rises 22 rows above base.
void Tree(Scene& s, int x, int base, double size, bool dark) {
  Ramp bark = s.Get(dark ? "bark-night" : "bark", 4,
                    dark ? std::vector<Rgb6>{{3, 2, 2}, {8, 6, 6}}
                         : std::vector<Rgb6>{{12, 6, 2}, {24, 14, 6}, {36, 24, 12}});
  Ramp leaf = s.Get(dark ? "leaf-night" : "leaf", 8,
                    dark ? std::vector<Rgb6>{{1, 4, 4}, {4, 10, 10}, {8, 16, 14}}
                         : std::vector<Rgb6>{{4, 14, 4}, {10, 28, 8}, {22, 42, 10}, {40, 56, 20}});
  int tw = std::max(2, static_cast<int>(size * 0.18));
  int th = static_cast<int>(size * 0.55);
  for (int y = base - th; y <= base; ++y)
    for (int dx = -tw; dx <= tw; ++dx) {
      double u = static_cast<double>(dx) / tw;
      // Light comes from the left: the position falls from 0.9 on the left edge of the trunk to
      // -0.1 on the right.
      s.c.RampPut(x + dx, y, bark.first, bark.count, 0.9 - 0.5 * (u + 1));
    }
  // The lowest ball reaches down to about a quarter of size above base, while the trunk ends at
  // 0.55 of size. The crown must therefore be drawn after the trunk to hide its upper end.
  double cy = base - th - size * 0.35;
  // The crown: a cluster of lit balls, back ones first.
  const double blobs[][3] = {{-0.45, 0.15, 0.42},  {0.45, 0.2, 0.4},   {0, 0.25, 0.45},
                             {-0.25, -0.25, 0.42}, {0.28, -0.22, 0.4}, {0, -0.45, 0.36}};
  for (const auto& b : blobs)
    s.c.ShadedEllipse(x + b[0] * size, cy + b[1] * size, b[2] * size, b[2] * size * 0.9, leaf.first,
                      leaf.count);
}

// x is the left edge of the wall and base its bottom row. The roof goes beyond the wall by 4
// pixels on both sides, so neighbouring houses need that much room.
void House(Scene& s, int x, int base, int w, int h, bool lit) {
  Ramp wall = s.Get("wall", 6, {{30, 22, 14}, {50, 40, 26}, {60, 54, 40}});
  Ramp roof = s.Get("roof", 6, {{20, 4, 4}, {40, 10, 6}, {56, 22, 10}});
  Ramp beam = s.Get("beam", 3, {{14, 8, 4}, {26, 16, 8}});
  // Lamplight in the windows stays bright whatever the hour.
  const Ramp pane = lit ? s.Lamp("house-window", 2, {{63, 52, 12}, {44, 30, 4}}) : Ramp{};
  for (int y = base - h; y <= base; ++y)
    for (int px = x; px < x + w; ++px) {
      double u = static_cast<double>(px - x) / w;
      s.c.RampPut(px, y, wall.first, wall.count, 0.95 - 0.55 * u - (y == base ? 0.4 : 0));
    }
  // Timber frame.
  s.c.FillRect(x, base - h, x + w - 1, base - h + 1, beam.first + 1);
  s.c.FillRect(x, base - h, x + 1, base, beam.first + 1);
  s.c.FillRect(x + w - 2, base - h, x + w - 1, base, beam.first);
  // The roof rises by six tenths of the wall's width: 24 rows for a house 40 wide.
  int roofTop = base - h - w * 6 / 10;
  s.c.RampPolygon({{x - 4.0, base - h + 1.0},
                   {x + w / 2.0, static_cast<double>(roofTop)},
                   {x + w + 4.0, base - h + 1.0}},
                  roof.first, roof.count, roofTop, base - h, true);
  // The roof's own colours serve as the mask, so the sky beside the slopes stays untouched
  // although the loop covers the whole rectangle. Leaving out pixels where (px + y) is a multiple
  // of 5 breaks the lines, and the gaps shift from row to row.
  for (int y = roofTop + 3; y < base - h; y += 3)  // rows of shingles
    for (int px = x - 4; px < x + w + 4; ++px)
      if (s.c.At(px, y) >= roof.first && s.c.At(px, y) < roof.first + roof.count &&
          (px + y) % 5 != 0)
        s.c.Put(px, y, roof.first);
  int dw = std::max(6, w / 5);
  int dx = x + w / 2 - dw / 2;
  s.c.FillRect(dx, base - h * 6 / 10, dx + dw, base, beam.first);
  s.c.FillRect(dx + 1, base - h * 6 / 10 + 1, dx + dw - 1, base, beam.first + 1);
  s.c.Put(dx + dw - 2, base - h * 3 / 10, SpriteInk('y'));
  // Two windows of 6 by 6 pixels are centred on one fifth and four fifths of the width. The frame
  // is laid as a larger square first and the panes are drawn over it.
  int wy = base - h * 7 / 10;
  for (int wx : {x + w / 5 - 3, x + w * 4 / 5 - 3}) {
    s.c.FillRect(wx - 1, wy - 1, wx + 6, wy + 6, beam.first);
    s.c.FillRect(wx, wy, wx + 5, wy + 5, lit ? pane.first : SpriteInk('G'));
    s.c.FillRect(wx, wy + 3, wx + 5, wy + 5, lit ? pane.first + 1 : SpriteInk('g'));
    s.c.FillRect(wx + 2, wy, wx + 3, wy + 5, beam.first);
  }
}

void Tower(Scene& s, int cx, int base, int w, int h, TowerKind kind, bool beacon, bool windowsLit,
           double roofShare) {
  bool dark = kind == TowerKind::Dark;
  Ramp stone = dark ? s.Get("obsidian", 8, {{4, 2, 8}, {12, 6, 20}, {24, 12, 34}, {36, 22, 46}})
                    : s.Get("stone", 8, {{12, 12, 16}, {26, 26, 30}, {42, 40, 42}, {56, 54, 52}});
  Ramp roof = dark ? s.Get("dark-roof", 6, {{10, 2, 10}, {30, 4, 24}, {48, 10, 34}})
                   : s.Get("tower-roof", 6, {{6, 10, 26}, {12, 22, 42}, {26, 38, 56}});
  int x0 = cx - w / 2;
  int top = base - h;
  for (int y = top; y <= base; ++y) {
    int course = (y - top) / 6;
    for (int x = x0; x < x0 + w; ++x) {
      double u = 2.0 * (x + 0.5 - x0) / w - 1;  // -1 left edge .. 1 right edge
      double lit = 0.92 - 0.35 * (u + 1) - 0.3 * u * u;
      bool mortar =
          (y - top) % 6 == 5 || ((x - x0 + (course % 2) * 5) % 10 == 0 && std::abs(u) < 0.92);
      if (mortar) lit -= 0.28;
      lit += (Hash01(x, y, 5) - 0.5) * 0.12;
      s.c.RampPut(x, y, stone.first, stone.count, lit);
    }
  }
  // Battlements.
  int bw = w + 8;
  int bx = cx - bw / 2;
  for (int y = top - 8; y < top; ++y)
    for (int x = bx; x < bx + bw; ++x) {
      double u = 2.0 * (x + 0.5 - bx) / bw - 1;
      bool gap = y < top - 4 && ((x - bx) / 5) % 2 == 1;
      if (!gap) s.c.RampPut(x, y, stone.first, stone.count, 0.95 - 0.35 * (u + 1) - 0.3 * u * u);
    }
  s.c.FillRect(bx, top - 1, bx + bw - 1, top, stone.first);
  if (!beacon && roofShare > 0) {
    // A pointed roof.
    s.c.RampPolygon({{bx - 2.0, top - 4.0},
                     {static_cast<double>(cx), top - 4.0 - w * roofShare},
                     {bx + bw + 2.0, top - 4.0}},
                    roof.first, roof.count, top - 4 - w * roofShare, top - 4, true);
    for (int y = static_cast<int>(top - 4 - w * roofShare); y < top - 4;
         ++y)  // shading to the right
      for (int x = cx + 1; x < bx + bw + 3; ++x)
        if (s.c.At(x, y) >= roof.first && s.c.At(x, y) < roof.first + roof.count &&
            (x + y) % 2 == 0)
          s.c.Put(x, y, roof.first);
  }
  // Windows: tall arches down the tower.
  Ramp glow = s.Lamp("window-glow", 4, {{40, 24, 4}, {63, 50, 16}, {63, 62, 40}});
  int ww = std::max(1, std::min(3, w / 9)), wh = std::min(12, h / 5);
  for (int y = top + 10; y < base - 24; y += 30) {
    for (int k = 0; k < wh; ++k)
      for (int dx = -ww; dx <= ww; ++dx) {
        if (k < ww && std::abs(dx) > k + 1) continue;
        int c = windowsLit ? glow.At(0.4 + 0.6 * (1 - k / static_cast<double>(wh))) : stone.first;
        s.c.Put(cx + dx - w / 8, y + k, c);
      }
  }
  // The door at the foot.
  int dh = std::min(20, h / 4), dr = std::max(1, std::min(6, w / 5));
  for (int k = 0; k < dh; ++k)
    for (int dx = -dr; dx <= dr; ++dx) {
      if (k < dr && dx * dx + (dr - k) * (dr - k) > dr * dr + dr / 2) continue;
      s.c.Put(cx + dx, base - dh + k, dx == 0 ? SpriteInk('B') : SpriteInk(k % 5 == 0 ? 'B' : 'b'));
    }
  if (dark) {
    // Glowing runes climb the dark tower.
    Ramp rune = s.Lamp("rune", 3, {{30, 6, 40}, {54, 20, 63}, {63, 44, 63}});
    for (int y = top + 6; y < base - 24; y += 9) {
      int rx = x0 + 3 + static_cast<int>(Hash01(y, 1, 9) * (w - 8));
      s.c.Put(rx, y, rune.At(1));
      s.c.Put(rx + 1, y + 1, rune.At(0.5));
      s.c.Put(rx, y + 2, rune.At(1));
    }
  }
  if (beacon || roofShare <= 0) {
    // The pedestal on the flat top where the Powerstone rests (or rested), in proportion to
    // the tower (a far tower's is a mere step above its battlements).
    const int pw = std::clamp(w / 6, 2, 5), ph = std::clamp(w / 6, 2, 5);
    for (int y = top - 8 - ph; y < top - 8; ++y)
      for (int x = cx - pw; x <= cx + pw; ++x)
        s.c.RampPut(x, y, stone.first, stone.count,
                    y == top - 8 - ph ? 1.0 : 0.75 - (x - cx) * 0.05);
  }
  if (beacon) Powerstone(s, cx, top - 20, 6);
}

// Fills rows y0 to y1, both included, across the full width. The base shade goes from 0.75 at the
// far edge to 0.45 at the near one, and the waves are added to it.
void Water(Scene& s, int y0, int y1, bool night) {
  Ramp w = night ? s.Get("water-night", 6, {{1, 3, 10}, {4, 8, 20}, {10, 16, 30}})
                 : s.Get("water", 8, {{4, 14, 32}, {10, 26, 46}, {22, 42, 56}, {44, 58, 63}});
  for (int y = y0; y <= y1; ++y) {
    double depth = static_cast<double>(y - y0) / std::max(1, y1 - y0);
    for (int x = 0; x < kWidth; ++x) {
      // The y term shifts the sine from row to row, so the crests do not line up into vertical
      // stripes.
      double wave = std::sin(x * 0.21 + y * 1.7) * 0.5 + ValueNoise(x / 14.0, y / 1.5, 3) - 0.5;
      s.c.RampPut(x, y, w.first, w.count, 0.45 + 0.3 * (1 - depth) + wave * 0.22);
    }
  }
  for (int i = 0; i < (y1 - y0) * 4; ++i) {  // glints
    int x = static_cast<int>(Hash01(i, 4, 12) * kWidth);
    int y = y0 + static_cast<int>(Hash01(i, 5, 12) * (y1 - y0 + 1));
    int len = 2 + static_cast<int>(Hash01(i, 6, 12) * 5);
    for (int k = 0; k < len; ++k) s.c.Put(x + k, y, w.first + w.count - 1);
  }
}

void Moon(Scene& s, int cx, int cy, int r) {
  Ramp m = s.Lamp("moon", 6, {{30, 32, 38}, {50, 52, 56}, {63, 63, 60}});
  Ramp halo = s.Lamp("moon-halo", 3, {{10, 14, 30}, {18, 22, 38}, {26, 30, 44}});
  // The halo goes first because Glow tints whatever lies beneath it; drawn after the disc it would
  // wash out the disc and its craters.
  s.Glow(cx, cy, r * 3.2, halo, 0.8);
  s.c.ShadedEllipse(cx, cy, r, r, m.first, m.count);
  // Both radii of a crater use the same hash value, so a wider crater is also a taller one.
  for (int i = 0; i < 5; ++i)  // craters
    s.c.FillEllipse(cx - r * 0.4 + Hash01(i, 1, 2) * r, cy - r * 0.4 + Hash01(i, 2, 2) * r,
                    1 + r * 0.15 * Hash01(i, 3, 2), 1 + r * 0.12 * Hash01(i, 3, 2), m.first + 2);
}

void Sun(Scene& s, int cx, int cy, int r) {
  Ramp sun = s.Lamp("sun", 6, {{63, 40, 10}, {63, 54, 24}, {63, 63, 50}});
  Ramp halo = s.Lamp("sun-halo", 4, {{60, 44, 30}, {63, 54, 40}, {63, 60, 52}});
  // For r = 10 the halo reaches 30 columns sideways and 25 rows up and down. As with the moon, it
  // must come before the disc.
  s.Glow(cx, cy, r * 3.0, halo, 0.9);
  s.c.ShadedEllipse(cx, cy, r, r, sun.first, sun.count, -0.2, -0.3);
}

// The puffs are placed and sized as shares of w and together span about 1.19 times w. Clouds that
// share a ramp name share its colours, whatever stops the later ones pass.
void Cloud(Scene& s, double cx, double cy, double w, const std::string& ramp,
           const std::vector<Rgb6>& stops) {
  Ramp r = s.Get(ramp, 6, stops);
  const double puffs[][3] = {{-0.35, 0.1, 0.25},
                             {0.35, 0.1, 0.24},
                             {0, -0.05, 0.3},
                             {-0.12, 0.12, 0.28},
                             {0.16, 0.14, 0.26}};
  for (const auto& p : puffs)
    s.c.ShadedEllipse(cx + p[0] * w, cy + p[1] * w, p[2] * w, p[2] * w * 0.6, r.first, r.count,
                      -0.3, -0.9);
}

// Blackens the top 48 rows and closes them with a three-row rim. BattlePanel asks for the same
// "rim" ramp, so its count and stops must be changed in both places.
void TalkBand(Scene& s) {
  Ramp rim = s.Get("rim", 4, {{20, 12, 4}, {44, 32, 8}, {63, 52, 20}, {63, 60, 44}});
  s.c.FillRect(0, 0, kWidth - 1, 47, ink::kBlack);
  s.c.FillRect(0, 48, kWidth - 1, 48, rim.first + 3);
  s.c.FillRect(0, 49, kWidth - 1, 49, rim.first + 1);
  s.c.FillRect(0, 50, kWidth - 1, 50, rim.first);
  for (int x = 4; x < kWidth; x += 16) {  // studs along the rim
    s.c.Put(x, 49, rim.first + 3);
    s.c.Put(x + 1, 49, rim.first + 2);
  }
}

void BattlePanel(Scene& s) {
  Ramp rim = s.Get("rim", 4, {{20, 12, 4}, {44, 32, 8}, {63, 52, 20}, {63, 60, 44}});
  const int right = kBattlePanelColumns * 8, bottom = kBattlePanelRows * 8;  // first rim pixel
  s.c.FillRect(0, 0, right - 1, bottom - 1, ink::kBlack);
  // Both strokes of a step run on to the same corner pixel, right + k and bottom + k, so the three
  // lines meet in a clean corner.
  for (int k = 0; k < 3; ++k) {  // bright inner edge, dark outer edge
    int c = k == 0 ? rim.first + 3 : (k == 1 ? rim.first + 1 : rim.first);
    s.c.FillRect(right + k, 0, right + k, bottom + k, c);
    s.c.FillRect(0, bottom + k, right + k, bottom + k, c);
  }
  for (int y = 6; y < bottom; y += 16) s.c.Put(right + 1, y, rim.first + 3);
  for (int x = 6; x < right; x += 16) s.c.Put(x, bottom + 1, rim.first + 3);
}

namespace {

// A body part of the monster: an ellipse in the monster's own units (feet at 0, facing left).
struct Blob {
  // (x, y) is the centre and rx, ry are the radii. Rows grow downwards, so parts above the feet
  // have a negative y.
  double x, y, rx, ry;
};

// Fills the union of `blobs` as one solid form: every pixel shaded by the slope of the form
// (how far it lies inside the outline, and which way the outline turns), lit from the upper
// right, with a one-pixel dark outline. One light and one outline for the whole part keep it
// a single body instead of a heap of separately lit balls.
void SolidForm(Scene& s, const std::vector<Blob>& blobs, int cx, int base, double k,
               const Ramp& skin, double tone, const Blob* belly) {
  // The working box goes 70 units left, 60 right and 100 up from the feet, plus two rows below
  // them. Parts of a blob outside it are cut off, so a larger pose needs a larger box.
  const int x0 = cx - static_cast<int>(70 * k), x1 = cx + static_cast<int>(60 * k);
  const int y0 = base - static_cast<int>(100 * k), y1 = base + 2;
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  std::vector<int> dist(static_cast<std::size_t>(w * h), 0);
  auto at = [&](int x, int y) -> int& { return dist[static_cast<std::size_t>(y * w + x)]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double px = (x0 + x + 0.5 - cx) / k, py = (y0 + y + 0.5 - base) / k;
      bool in = false;
      for (const Blob& b : blobs)
        if (std::hypot((px - b.x) / b.rx, (py - b.y) / b.ry) <= 1) in = true;
      // 1000 stands for inside but not yet measured, 0 for outside. The two passes below bring the
      // 1000 down to the real distance.
      at(x, y) = in ? 1000 : 0;
    }
  // How deep inside the outline each pixel lies (a 3-4 chamfer distance, in thirds).
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (at(x, y) == 0) continue;
      // This pass runs from the top left, so it measures the distance to outlines above and to the
      // left. A straight step costs 3 and a diagonal one 4: next to a straight edge a pixel gets
      // 3, the one behind it 6.
      int d = 1000;
      if (x > 0) d = std::min(d, at(x - 1, y) + 3);
      if (y > 0) d = std::min(d, at(x, y - 1) + 3);
      if (x > 0 && y > 0) d = std::min(d, at(x - 1, y - 1) + 4);
      if (x + 1 < w && y > 0) d = std::min(d, at(x + 1, y - 1) + 4);
      // The side and top borders of the box count as outline, so a form that touches them is still
      // closed by a dark line. The bottom border gets the same in the second pass.
      if (x == 0 || y == 0 || x + 1 == w) d = 3;
      at(x, y) = d;
    }
  // The second pass runs from the opposite corner and adds outlines below and to the right. It has
  // to follow the first, whose results it lowers.
  for (int y = h - 1; y >= 0; --y)
    for (int x = w - 1; x >= 0; --x) {
      if (at(x, y) == 0) continue;
      int d = at(x, y);
      if (x + 1 < w) d = std::min(d, at(x + 1, y) + 3);
      if (y + 1 < h) d = std::min(d, at(x, y + 1) + 3);
      if (x + 1 < w && y + 1 < h) d = std::min(d, at(x + 1, y + 1) + 4);
      if (x > 0 && y + 1 < h) d = std::min(d, at(x - 1, y + 1) + 4);
      if (y + 1 == h) d = 3;
      at(x, y) = d;
    }
  // Distances are in thirds of a pixel, hence the factor 3: at k = 1 the rounding ends 9 pixels
  // inside the outline, at 27.
  const double depth = 9.0 * k * 3;  // how far in the form stops rounding off
  auto height = [&](int x, int y) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    double d = std::min(1.0, at(x, y) / depth);
    // Traces a quarter circle: half of the depth already gives a height of 0.87, and the full
    // depth gives 1 with no slope left.
    return std::sqrt(d * (2 - d));  // a round shoulder at the outline, flat inside
  };
  // The direction towards the light, close to length 1: to the right, upwards (y is negative) and
  // out towards the viewer.
  const double lx = 0.45, ly = -0.6, lz = 0.66;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (at(x, y) == 0) continue;
      // A value of 3 means a direct neighbour lies outside. Pixels that touch the outside just by
      // a corner have 4 and stay skin, which keeps the line thin.
      bool edge = at(x, y) <= 3;
      if (edge) {
        s.c.Put(x0 + x, y0 + y, SpriteInk('k'));
        continue;
      }
      // The height grows inwards, so the negated slope points out of the form. On the left flank
      // gx is positive and its term lowers the light; on the right flank it raises it.
      double gx = (height(x + 1, y) - height(x - 1, y)) * 3,
             gy = (height(x, y + 1) - height(x, y - 1)) * 3;
      double nz = 1.0, len = std::sqrt(gx * gx + gy * gy + nz * nz);
      double lit = (-gx * lx - gy * ly + nz * lz) / len;
      // On the flat inside lit is 0.66, so the position is tone + 0.226 before noise and
      // darkening: about 0.53 for the body with its tone of 0.3.
      double pos = tone + 1.1 * lit - 0.5 + (Hash01(x0 + x, y0 + y, 17) - 0.5) * 0.05;
      pos -= 0.18 * static_cast<double>(y0 + y - (base - 100 * k)) / (100 * k);  // darker below
      if (belly != nullptr) {  // the belly, paler, blended into the body
        double px = (x0 + x + 0.5 - cx) / k, py = (y0 + y + 0.5 - base) / k;
        double e = std::hypot((px - belly->x) / belly->rx, (py - belly->y) / belly->ry);
        // The gain is 0.24 in the middle and fades to 0 at the belly's rim, so no edge shows.
        if (e < 1) pos += 0.24 * (1 - e * e);
      }
      s.c.RampPut(x0 + x, y0 + y, skin.first, skin.count, pos);
    }
}

}  // namespace

void Monster(Scene& s, int cx, int base, double k, const MonsterPose& pose) {
  std::vector<Rgb6> hide = {{3, 1, 6}, {10, 4, 16}, {22, 8, 30}, {36, 18, 44}};
  if (pose.hurt > 0) {
    for (auto& c : hide) {
      c.r = static_cast<int>(c.r + (63 - c.r) * pose.hurt);
      c.g = static_cast<int>(c.g + (60 - c.g) * pose.hurt);
      c.b = static_cast<int>(c.b + (63 - c.b) * pose.hurt);
    }
  }
  Ramp skin = s.Get(pose.hurt > 0 ? "monster-hurt" : "monster", 8, hide);
  Ramp bone = s.Get("bone", 5, {{26, 22, 16}, {46, 42, 32}, {62, 60, 50}});
  s.Get("belly", 6, {{14, 8, 12}, {28, 16, 24}, {42, 28, 34}});  // kept for the flashes
  double lift = pose.raise * 26;
  const double step = pose.stride * 6;  // the near leg forward, the far one back
  // A claw: a curved bone hook growing out of a finger or toe at (x, y), `dx, dy` long, bent
  // by `curl` (a share of its length) to its left. Its root lies inside the finger, so the
  // hook grows from it; an outline on its free part keeps it apart from the hide.
  auto claw = [&](double fx, double fy, double dx, double dy, double curl, double thick = 1.0) {
    const double px = cx + fx * k, py = base + fy * k, tx = px + dx * k, ty = py + dy * k;
    const double len = std::hypot(dx, dy) * k;
    if (len < 0.5) return;
    const double nx = -dy * k / len, ny = dx * k / len;  // to the claw's left
    const double qx = (px + tx) / 2 + nx * curl * len, qy = (py + ty) / 2 + ny * curl * len;
    const double root = std::max(1.1, 1.45 * k) * thick;  // half its width at the root
    constexpr int kSamples = 24;
    auto nearest = [&](double x0, double y0, double& along, double& side) {
      double best = 1e9;
      for (int i = 0; i <= kSamples; ++i) {
        const double u = static_cast<double>(i) / kSamples, v = 1 - u;
        const double bx = v * v * px + 2 * u * v * qx + u * u * tx;
        const double by = v * v * py + 2 * u * v * qy + u * u * ty;
        const double r = root * (1 - u) + 0.3 * u;
        const double d = std::hypot(x0 - bx, y0 - by) - r;
        if (d < best) {
          best = d;
          along = u;
          side = (x0 - bx) * nx + (y0 - by) * ny;
        }
      }
      return best;
    };
    const int x0 = static_cast<int>(std::min({px, qx, tx}) - root - 2);
    const int x1 = static_cast<int>(std::max({px, qx, tx}) + root + 2);
    const int y0 = static_cast<int>(std::min({py, qy, ty}) - root - 2);
    const int y1 = static_cast<int>(std::max({py, qy, ty}) + root + 2);
    std::vector<std::tuple<int, int, int>> fill;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double along = 0, side = 0;
        const double d = nearest(x + 0.5, y + 0.5, along, side);
        if (d <= 0) {
          // Lit from the upper right: the side towards it pale, the root in the hide's shade.
          const double lit = (side * (dy > 0 ? -1 : 1) > 0 ? 0.2 : -0.12) + 0.35 + 0.5 * along;
          fill.emplace_back(x, y, bone.At(lit));
        } else if (d <= 1.0 && along > 0.3) {
          s.c.Put(x, y, SpriteInk('k'));
        }
      }
    for (const auto& [x, y, c] : fill) s.c.Put(x, y, c);
  };
  // Three fingers (or toes) in a fan at the end of a limb, one claw from each.
  const double hang = pose.raise > 0.5 ? -1 : 1;  // claws down, or up when the arm strikes
  // The far arm, in the shadow of the body, hangs with its fingers down at every pose (the
  // near arm strikes); it swings a little forward as the near one rises.
  const double farY = -30 - lift * 0.15, farX = 29 - lift * 0.15;
  std::vector<Blob> farArm = {{27 - lift * 0.05, -50 - lift * 0.1, 8, 20}, {farX, farY, 6, 7}};
  for (int i = 0; i < 3; ++i) farArm.push_back({farX - 3.5 + i * 3.5, farY + 6.5, 2.1, 2.8});
  SolidForm(s, farArm, cx, base, k, skin, 0.05, nullptr);
  for (int i = 0; i < 3; ++i) claw(farX - 3.5 + i * 3.5, farY + 8, -1.2 + i * 0.8, 5.5, 0.18);
  // The body: legs, hips, the broad hunched shoulders and the low head, as one form.
  const Blob belly{-6, -44, 15, 16};
  SolidForm(s,
            {{-12 - step, -16, 9, 16},
             {12 + step * 0.6, -16, 9, 16},
             {-17 - step * 1.3, -3, 11, 4},
             {8 + step, -3, 11, 4},
             {0, -40, 22, 20},
             {3, -62, 30, 19},
             {-14, -72, 14, 12},
             {-19, -76, 13, 11},
             {-21, -68, 11, 6}},
            cx, base, k, skin, 0.3, &belly);
  for (int t = 0; t < 3; ++t)  // toe claws, hooking forward from the front of each foot
    for (double fx : {-25.5 - step * 1.3, -0.5 + step})
      claw(fx + t * 3.6, -2.2 + t * 0.4, -4.0, 1.6, -0.15);
  // Bony spikes along the back.
  for (int i = 0; i < 4; ++i) {
    double x = cx + (-4 + i * 9) * k, y = base + (-78 + i * 3) * k;
    s.c.RampPolygon({{x - 3.5 * k, y + 3 * k}, {x + 3.5 * k, y + 3 * k}, {x + 3 * k, y - 9 * k}},
                    bone.first, bone.count, y - 9 * k, y + 3 * k, true);
  }
  // The near arm hangs long in front of the body, or rises to strike; its hand ends in three
  // thick fingers, and the claws grow from their tips.
  // Raised, the hand comes up in front of the face, the claws spread above it.
  const double handY = -38 - lift, handX = -29 - lift * 0.55;
  std::vector<Blob> arm = {
      {-22, -62, 10, 10}, {-27 - lift * 0.3, -52 - lift * 0.5, 8, 11}, {handX, handY, 7, 10}};
  for (int i = 0; i < 3; ++i) arm.push_back({handX - 5 + i * 4.5, handY + hang * 9.5, 2.3, 3.0});
  SolidForm(s, arm, cx, base, k, skin, 0.42, nullptr);
  for (int i = 0; i < 3; ++i)
    claw(handX - 5 + i * 4.5, handY + hang * 11, -1.8 + i * 0.6, hang * 6.5, 0.2 * hang);
  // Horns: thick curved bone, sweeping up and out from the crown.
  for (int side : {-1, 1}) claw(-19 + side * 8, -82, side * 5.0, -13, 0.25 * side, 2.2);
  // Burning eyes looking left, and a toothy grin.
  // Burning, the eyes blaze: a wider red rim, a gold fire and a white-hot core.
  int eye = pose.eyesBright ? ink::kWhite : SpriteInk('y');
  for (int e : {-27, -17}) {
    double ex = cx + e * k, ey = base - 78 * k;
    if (pose.eyesBright) {
      s.c.FillEllipse(ex, ey, 3.8 * k, 2.4 * k, SpriteInk('r'));
      s.c.FillEllipse(ex - 0.4 * k, ey, 2.5 * k, 1.6 * k, SpriteInk('y'));
    } else {
      s.c.FillEllipse(ex, ey, 2.8 * k, 1.6 * k, SpriteInk('r'));
    }
    s.c.FillEllipse(ex - 0.7 * k, ey, 1.3 * k, 1.0 * k, eye);
  }
  double my = base - 69 * k;
  s.c.FillEllipse(cx - 23 * k, my, 8 * k, 2.6 * k, SpriteInk('R'));
  for (int t = 0; t < 5; ++t) {
    double tx = cx + (-30 + t * 3.2) * k;
    s.c.FillPolygon({{tx, my - 2 * k}, {tx + 2 * k, my - 2 * k}, {tx + 1 * k, my + 1.5 * k}},
                    bone.At(1));
  }
}

// r is half the gem's width; it reaches 1.4 r above cy and 1.1 r below. Both lamp ramps are
// claimed even with glow at 0, so the stone costs twelve entries the first time.
void Powerstone(Scene& s, int cx, int cy, int r, double glow) {
  Ramp gem = s.Lamp("powerstone", 8, {{30, 6, 28}, {50, 14, 44}, {63, 34, 56}, {63, 58, 63}});
  Ramp halo = s.Lamp("powerstone-halo", 4, {{40, 16, 40}, {56, 32, 56}, {63, 52, 63}});
  if (glow > 0) s.Glow(cx, cy, r * 5.0, halo, glow);
  std::vector<std::pair<double, double>> shape = {{cx - r * 0.0, cy - r * 1.4},
                                                  {cx + r * 1.0, cy - r * 0.3},
                                                  {cx + r * 0.6, cy + r * 1.1},
                                                  {cx - r * 0.6, cy + r * 1.1},
                                                  {cx - r * 1.0, cy - r * 0.3}};
  s.c.RampPolygon(shape, gem.first, gem.count, cy - r * 1.4, cy + r * 1.1, true);
  // Two facets on the right, one bright and one dark, cover the even shading there, while the left
  // side keeps it.
  s.c.FillPolygon(
      {{cx - r * 0.0, cy - r * 1.4}, {cx + r * 1.0, cy - r * 0.3}, {cx + 0.0, cy - 0.0}},
      gem.At(1));
  s.c.FillPolygon(
      {{cx + r * 1.0, cy - r * 0.3}, {cx + r * 0.6, cy + r * 1.1}, {cx + 0.0, cy - 0.0}},
      gem.At(0.35));
  Sparkle(s, cx - r / 2, cy - r / 2, std::max(2, r / 2), ink::kWhite);
}

void Sparkle(Scene& s, int x, int y, int size, int colour) {
  for (int k = -size; k <= size; ++k) {
    s.c.Put(x + k, y, colour);
    s.c.Put(x, y + k, colour);
  }
  if (size > 2) {
    s.c.Put(x - 1, y - 1, colour);
    s.c.Put(x + 1, y + 1, colour);
    s.c.Put(x + 1, y - 1, colour);
    s.c.Put(x - 1, y + 1, colour);
  }
}

void Sword(Scene& s, int hx, int hy, double angle, int length) {
  const double a = angle * 3.14159265358979 / 180.0;
  const double dx = std::cos(a), dy = -std::sin(a);
  // Every pixel by where its centre lies along the sword (`t` from the hand) and across it
  // (`u`, to the blade's lit side): a blade three pixels across at any angle, a dark edge, a
  // white core and a lit edge, in a one-pixel outline, the point narrowing over its last
  // pixels; a cross-guard of gold and a leather grip that runs through the hand to a pommel.
  auto part = [&](double t, double u) -> int {
    const double au = std::abs(u);
    if (t >= 6 && t <= length) {
      const double half = 1.6 * std::min(1.0, (length - t) / 3.5 + 0.25);
      if (au <= half) return u < -0.55 ? SpriteInk('M') : (u > 0.55 ? SpriteInk('m') : ink::kWhite);
      if (au <= half + 1.0) return SpriteInk('k');
      return -1;
    }
    if (t >= 4 && t < 6) {  // the cross-guard
      if (au <= 4.6) return t < 5 ? SpriteInk('y') : SpriteInk('Y');
      if (au <= 5.6) return SpriteInk('k');
      return -1;
    }
    if (t >= -4 && t < 4) {  // the grip, and the pommel at its end
      const bool pommel = t < -2.5;
      if (au <= (pommel ? 1.6 : 1.0)) return pommel ? SpriteInk('y') : SpriteInk(u > 0 ? 'b' : 'B');
      if (au <= (pommel ? 2.6 : 2.0)) return SpriteInk('k');
    }
    if (t >= 3 && t < 4 && au <= 5.6) return SpriteInk('k');
    if (t >= -5 && t < -4 && au <= 2.6) return SpriteInk('k');
    if (t > length && t <= length + 1 && au <= 1.0) return SpriteInk('k');
    return -1;
  };
  const int reach = length + 3;
  for (int y = hy - reach; y <= hy + reach; ++y)
    for (int x = hx - reach; x <= hx + reach; ++x) {
      const double px = x + 0.5 - (hx + 0.5), py = y + 0.5 - (hy + 0.5);
      const double t = px * dx + py * dy, u = -(px * dy) + py * dx;
      if (const int c = part(t, -u); c >= 0) s.c.Put(x, y, c);
    }
}

void HeldSword(Scene& s, int hx, int hy, double angle, int length) {
  const Canvas before = s.c;
  Sword(s, hx, hy, angle, length);
  // The fist closed round the grip (as Hand draws it), its outline kept off the arm it
  // belongs to so the hand stays joined to it.
  Hand(s, hx - 2, hy - 2);
  for (int y = hy - 3; y <= hy + 2; ++y)
    for (int x = hx - 3; x <= hx + 2; ++x) {
      const int was = before.At(x, y);
      if (s.c.At(x, y) == ink::kOutline && was > ink::kOutline &&
          was < ink::kOutline + ink::kCharacters)
        s.c.Put(x, y, was);
    }
}

namespace {

// Dims the colour first, then mixes in the tint, which itself is not dimmed. With dim 0.2 and
// share 0.25, a channel of 40 under a tint of 12 becomes 40 * 0.8 * 0.75 + 3 = 27.
void Grade(Rgb6& e, Rgb6 tint, double share, double dim) {
  auto mix = [&](int v, int t) {
    return std::clamp(static_cast<int>(std::lround(v * (1 - dim) * (1 - share) + t * share)), 0,
                      63);
  };
  e = {mix(e.r, tint.r), mix(e.g, tint.g), mix(e.b, tint.b)};
}

}  // namespace

// Changes palette entries, not pixels, so characters already drawn change as well. A second call
// grades the graded colours again.
void CharacterLight(Scene& s, Rgb6 tint, double share, double dim) {
  for (int i = ink::kOutline; i < ink::kOutline + ink::kCharacters; ++i)
    Grade(s.pal.entry[static_cast<std::size_t>(i)], tint, share, dim);
}

void TimeOfDay(Scene& s, Rgb6 tint, double share, double dim) {
  std::vector<bool> lamp(256, false);
  for (const auto& name : s.lamps) {
    const Ramp r = s.ramps.at(name);
    for (int i = r.first; i < r.first + r.count; ++i) lamp[static_cast<std::size_t>(i)] = true;
  }
  CharacterLight(s, tint, share, dim);
  for (int i = ink::kFirstScene; i < s.next; ++i)
    if (!lamp[static_cast<std::size_t>(i)] && !s.ownMixes.count(i))
      Grade(s.pal.entry[static_cast<std::size_t>(i)], tint, share, dim);
  // A mixed colour lies between its two colours under the new light too: a glow of the sun
  // over the sky (neither of them graded) stays as bright as both.
  for (const auto& [index, key] : s.ownMixes) {
    const auto [under, over, sixteenths] = key;
    const Rgb6 a = s.pal.entry[static_cast<std::size_t>(under)];
    const Rgb6 b = s.pal.entry[static_cast<std::size_t>(over)];
    auto lerp = [&](int u, int v) {
      return static_cast<int>(std::lround(u + (v - u) * sixteenths / 16.0));
    };
    s.pal.Set(index, {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)});
  }
}

void RimLight(Scene& s, int x0, int y0, int x1, int y1, double lx, double ly, int colour,
              double strength, double reach) {
  const Canvas before = s.c;
  // The characters' colours, and the monster's hide and bone: it stands in the same light.
  std::vector<bool> body(256, false);
  for (int i = ink::kOutline + 1; i < ink::kOutline + ink::kCharacters; ++i)
    body[static_cast<std::size_t>(i)] = true;
  for (const char* name : {"monster", "monster-hurt", "bone"})
    if (auto it = s.ramps.find(name); it != s.ramps.end())
      for (int i = it->second.first; i < it->second.first + it->second.count; ++i)
        body[static_cast<std::size_t>(i)] = true;
  auto inside = [&](int c) { return body[static_cast<std::size_t>(c)]; };
  // In mixed colours only: a rim dithered into dots would read as a seam, not as light.
  auto light = [&](int x, int y, double t) {
    const int level = std::min(8, static_cast<int>(std::lround(t * 8)));
    if (level <= 0) return;
    // Drawn last but for the captions, so only their few entries need be kept.
    const int m = level == 8 ? colour : s.Mix(s.c.At(x, y), colour, level, 12);
    if (m >= 0) s.c.Put(x, y, m);
  };
  for (int y = std::max(0, y0); y <= std::min(kHeight - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(kWidth - 1, x1); ++x) {
      const int c = before.At(x, y);
      if (c != ink::kOutline && !inside(c)) continue;
      const double dx = lx - x, dy = ly - y, d = std::hypot(dx, dy);
      const double fall = strength * std::clamp(1 - d / reach, 0.0, 1.0);
      if (fall <= 0 || d < 1) continue;
      // The neighbour towards the light.
      const int nx = x + (std::abs(dx / d) > 0.38 ? (dx > 0 ? 1 : -1) : 0);
      const int ny = y + (std::abs(dy / d) > 0.38 ? (dy > 0 ? 1 : -1) : 0);
      const int n = before.At(nx, ny);
      if (c == ink::kOutline && n != ink::kOutline && !inside(n)) {
        light(x, y, 0.75 * fall);  // the silhouette's edge catches the light
      } else if (inside(c) && n == ink::kOutline) {
        light(x, y, 0.55 * fall);  // and the colours just inside it, fading inwards
      } else if (inside(c) && inside(n) && before.At(2 * nx - x, 2 * ny - y) == ink::kOutline) {
        light(x, y, 0.3 * fall);
      }
    }
}

// Works in two passes: the first counts the mixtures the pool would need, the second draws if they
// fit.
void LightPool(Scene& s, double cx, double cy, double radius, int colour, double strength) {
  auto level = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
    if (d >= 1) return 0;
    // At strength 1 the level halfway out is 8 * 0.25 = 2. The cap of 7 lets the ground show
    // through even in the middle.
    return std::min(7, static_cast<int>(std::lround(strength * 8 * (1 - d) * (1 - d))));
  };
  const int x0 = static_cast<int>(cx - radius), x1 = static_cast<int>(cx + radius);
  const int y0 = static_cast<int>(cy - radius), y1 = static_cast<int>(cy + radius);
  // All of the pool or none of it: a pool cut off where the table ran out would show its
  // edge as a seam.
  std::set<std::tuple<int, int, int>> wanted;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (const int l = level(x, y); l > 0) {
        // The key must match the one MixFine builds, in eighths doubled to sixteenths, or mixtures
        // already made would be counted again.
        const auto key = std::make_tuple(s.c.At(x, y), colour, l * 2);
        if (!s.mixes.count(key)) wanted.insert(key);
      }
  // The count is the most that could be needed, since with share set MixFine may reuse near
  // colours. The pool is dropped if it could take next past 208.
  if (s.next + static_cast<int>(wanted.size()) > 256 - 48) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (const int l = level(x, y); l > 0) s.c.Put(x, y, s.Mix(s.c.At(x, y), colour, l));
}

// Moves character pixels in the box to lamp entries holding the ungraded colours, so
// CharacterLight and TimeOfDay pass them by. The figures must be drawn already. RimLight no longer
// sees these pixels as body.
void KeepLit(Scene& s, int x0, int y0, int x1, int y1) {
  Palette shared;
  SetCharacterColours(shared);
  for (int y = std::max(0, y0); y <= std::min(kHeight - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(kWidth - 1, x1); ++x) {
      const int c = s.c.At(x, y);
      if (c < ink::kOutline || c >= ink::kOutline + ink::kCharacters) continue;
      const Rgb6 own = shared.entry[static_cast<std::size_t>(c)];
      // The name holds the colour's index, so each distinct colour costs one entry and later calls
      // reuse it.
      s.c.Put(x, y, s.Lamp("lit-" + std::to_string(c), 1, {own}).first);
    }
}

// Darkens by stepping down within the ramp a pixel belongs to, which costs no new entries but
// relies on ramps running from dark to light. The ellipse is 3 pixels wider than the feet at both
// ends.
void GroundShadow(Scene& s, int x0, int x1, int ground) {
  const double cx = (x0 + x1) / 2.0, rx = (x1 - x0) / 2.0 + 3, ry = 2.6;
  for (int y = ground - 3; y <= ground + 3; ++y)
    for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
      double d = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - ground) / ry);
      if (d > 1 || x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
      const int c = s.c.At(x, y);
      // Colours outside the named ramps, such as mixtures and the Sky entries, are left as they
      // are.
      for (const auto& [name, r] : s.ramps)
        if (c >= r.first && c < r.first + r.count) {
          // Two steps of an 8-step ramp, as many eighths of a longer one.
          const int deep = std::max(2, r.count / 4), soft = std::max(1, r.count / 8);
          // The inner part, up to 0.6 of the radius, takes the deeper step: 2 entries in an
          // 8-entry ramp, 4 in one of 16. The max stops at the ramp's darkest entry, so a shadow
          // can't slip into the ramp before it.
          s.c.Put(x, y, std::max(r.first, c - (d < 0.6 ? deep : soft)));
          break;
        }
    }
}

// The shadow is laid before the sprite so that the feet stand on top of it. The sprite needs at
// least one row.
void Actor(Scene& s, const Sprite& sprite, int x, int y, int scale, bool flip) {
  // The feet: the lowest row of the grid that holds anything.
  int left = sprite.Width(), right = -1;
  const auto& last = sprite.rows.back();
  for (int i = 0; i < sprite.Width(); ++i)
    if (last[static_cast<std::size_t>(i)] != '.') {
      left = std::min(left, i);
      right = std::max(right, i);
    }
  // right stays -1 if the last row is blank, and then no shadow is drawn.
  if (right >= 0) {
    if (flip) {
      // Mirrors the span: in a sprite 16 wide, columns 3 to 9 become 6 to 12.
      std::swap(left, right);
      left = sprite.Width() - 1 - left;
      right = sprite.Width() - 1 - right;
    }
    GroundShadow(s, x + left * scale, x + (right + 1) * scale - 1, y + sprite.Height() * scale);
  }
  DrawSprite(s.c, sprite, x, y, scale, flip);
}

void Hand(Scene& s, int x, int y) {
  for (int dy = -1; dy <= 4; ++dy)
    for (int dx = -1; dx <= 4; ++dx) {
      bool inside = dx >= 0 && dx < 4 && dy >= 0 && dy < 4;
      // Leaving the four corners out of the outline makes the hand look round.
      bool corner = (dx == -1 || dx == 4) && (dy == -1 || dy == 4);
      if (!inside && !corner) s.c.Put(x + dx, y + dy, ink::kOutline);
    }
  s.c.FillRect(x, y, x + 3, y + 1, SpriteInk('s'));
  s.c.FillRect(x, y + 2, x + 3, y + 3, SpriteInk('S'));
  s.c.Put(x + 1, y, SpriteInk('s'));
}

// Both stand on the same base line whatever their heights. Laia is drawn second and so is in front
// where they overlap; unlike Actor, this lays no shadow.
void Heroes(Scene& s, int laiaX, int tankyX, int base, int scale) {
  const Sprite& laia = sprites::LaiaStand();
  const Sprite& tanky = sprites::TankyIdle();
  DrawSprite(s.c, tanky, tankyX, base - tanky.Height() * scale, scale);
  DrawSprite(s.c, laia, laiaX, base - laia.Height() * scale, scale);
}

// A dark band across the foot of the picture holding one or two caption lines.
void StoryCaption(Scene& s, const char* line1, const char* line2, bool atTop) {
  // Darkest where the letters sit, a shade lighter towards the scene, then a clean edge: a
  // line of dull gold and a dark line under it, like the frame of a panel.
  Ramp band = s.Get("caption-band", 4, {{0, 0, 0}, {4, 3, 8}, {8, 6, 14}, {30, 22, 10}});
  const int lines = line2 != nullptr ? 2 : 1;
  const int height = lines == 2 ? 30 : 20;  // the solid part of the band
  for (int y = 0; y < height + 2; ++y) {
    const int row = atTop ? y : kHeight - 1 - y;
    const double fromEdge = static_cast<double>(y) / height;
    const int colour =
        y == height ? band.first + 3 : (y > height ? band.first + 1 : band.At(0.6 * fromEdge));
    s.c.FillRect(0, row, kWidth - 1, row, colour);
  }
  int top = atTop ? 5 : kHeight - height + (lines == 2 ? 3 : 7);
  Ramp gold = s.Get("caption-gold", 3, {{63, 48, 20}, {63, 58, 36}, {63, 63, 52}});
  DrawCaptionCentred(s.c, line1, top, gold.At(1), ink::kBlack);
  if (line2 != nullptr) DrawCaptionCentred(s.c, line2, top + 11, gold.At(1), ink::kBlack);
}

// A bolt of lightning: a white core with a pale glow around it, `width` pixels across,
// zigzagging down from (x, y) by a fixed noise; branches fork off and thin out.
void Bolt(Scene& s, const Ramp& glow, double x, double y, double yEnd, double drift, int width,
          unsigned seed, int depth) {
  int step = 0;
  while (y < yEnd) {
    // Wanders by up to 5 pixels sideways around the drift. Each step goes down at least 4 rows, so
    // the loop ends, though the last step may pass yEnd.
    double nx = x + drift * 4 + (Hash01(step, 1, seed) - 0.5) * 10;
    double ny = y + 4 + Hash01(step, 2, seed) * 3;
    // One more segment than the longer side, so neighbouring stamps leave no gap.
    int segments = static_cast<int>(std::max(std::abs(nx - x), ny - y)) + 1;
    for (int k = 0; k <= segments; ++k) {
      double px = x + (nx - x) * k / segments, py = y + (ny - y) * k / segments;
      for (int d = -width; d <= width; ++d)
        for (int e = -width; e <= width; ++e) {
          int r = std::max(std::abs(d), std::abs(e));
          // Stamps a square 2 * width + 1 pixels across. From width 2 up, its outer ring is
          // dithered at half strength; at width 1 the ring is solid.
          if (r == width && width > 1) {
            s.Blend(static_cast<int>(px) + d, static_cast<int>(py) + e, glow.At(0.3), 0.5);
          } else {
            s.c.Put(static_cast<int>(px) + d, static_cast<int>(py) + e,
                    r == 0 ? ink::kWhite : glow.At(1));
          }
        }
    }
    // The depth test stops forks from forking again. The shifted seed gives each fork a path of
    // its own, and it ends at most 22 rows down or at yEnd.
    if (depth == 0 && (step == 3 || step == 7))  // a fork, thinner, off to one side
      Bolt(s, glow, nx, ny, std::min(yEnd, ny + 22), step == 3 ? 1.2 : -1.1, 1, seed + 7 + step, 1);
    x = nx;
    y = ny;
    ++step;
  }
}

Ramp FlameRamp(Scene& s) {
  return s.Lamp(
      "flame", 12,
      {{22, 2, 2}, {42, 6, 2}, {56, 16, 4}, {63, 32, 6}, {63, 48, 14}, {63, 60, 36}, {63, 63, 58}});
}

Ramp SmokeRamp(Scene& s) {
  return s.Get("smoke-plume", 8, {{5, 3, 6}, {12, 8, 12}, {22, 17, 21}, {34, 29, 32}});
}

void Flame(Scene& s, const Ramp& ramp, double x, double base, double w, double h, unsigned seed,
           double phase) {
  const double half = w / 2;
  for (int py = static_cast<int>(base - h) - 1; py <= static_cast<int>(base) + 1; ++py)
    for (int px = static_cast<int>(x - half * 1.6); px <= static_cast<int>(x + half * 1.6); ++px) {
      const double v = (base - (py + 0.5)) / h;  // 0 at the foot, 1 at the tip
      if (v < 0 || v > 1) continue;
      // The tongue sways more towards its tip.
      const double sway = (std::sin(v * 5.5 + phase + seed * 1.7) * 0.28 +
                           (ValueNoise(v * 3 + phase, seed, seed + 3) - 0.5) * 0.4) *
                          v * half;
      const double u = (px + 0.5 - x - sway) / half;
      // Round at the foot, licking to a point at the tip.
      const double width = std::pow(1 - v, 0.75) * std::min(1.0, (v + 0.06) / 0.22);
      const double ragged =
          (ValueNoise((px + 0.5) / 2.2, (py + 0.5) / 2.6 + phase * 2, seed) - 0.5);
      const double edge = width * (1 + 0.45 * ragged * v);
      if (std::abs(u) >= edge) continue;
      // Hottest low in the middle: dark red at the rim, white in the core.
      const double heat = (1 - std::abs(u) / edge) * 0.75 + (1 - v) * 0.45 - 0.2;
      s.c.Put(px, py, ramp.At(heat));
    }
}

void Smoke(Scene& s, const Ramp& ramp, double x, double y, double w, double h, double drift,
           unsigned seed) {
  // A chain of billows up the column, each larger than the one below, their tops lit from
  // the upper right; drawn from the top down so every billow's lit top lies over the one
  // above it, as a rolling column looks.
  const int count = std::max(4, static_cast<int>(h / (w * 0.45)));
  for (int i = count - 1; i >= 0; --i) {
    const double v = static_cast<double>(i) / (count - 1);
    const double r = w / 2 * (0.55 + 1.5 * v) * (0.85 + 0.3 * Hash01(i, 1, seed));
    const double bx = x + drift * std::pow(v, 1.3) + (Hash01(i, 2, seed) - 0.5) * w * 0.35;
    const double by = y - v * h;
    const double thin = std::max(0.0, v - 0.55) * 1.2;  // the top breaks up and thins out
    for (int py = static_cast<int>(by - r - 2); py <= static_cast<int>(by + r + 2); ++py)
      for (int px = static_cast<int>(bx - r - 2); px <= static_cast<int>(bx + r + 2); ++px) {
        const double dx = (px + 0.5 - bx) / r, dy = (py + 0.5 - by) / r;
        const double d = std::hypot(dx, dy);
        const double ragged =
            (ValueNoise((px + 0.5) / 3.5, (py + 0.5) / 3.5, seed + i) - 0.5) * 0.45;
        if (d > 1 + ragged - thin * 0.5 || d > 1.2) continue;
        if (thin > 0 && ValueNoise(px / 4.0, py / 4.0, seed + 9) < thin * 0.6) continue;
        // Lit on the upper right of each billow, dark in the fold below it, paler up high.
        const double lit =
            0.42 + 0.32 * (dx * 0.6 - dy * 0.8) - 0.25 * d * d + 0.15 * v + ragged * 0.5;
        s.c.Put(px, py, ramp.At(lit));
      }
  }
}

// Pixels are palette indexes, so the palette goes with them, either on the frame or on the whole
// picture. Changes of light such as TimeOfDay belong before this call.
Picture StillPicture(const std::string& name, const Scene& s, bool interlaced, bool local,
                     const std::string& story) {
  Picture p;
  p.name = name;
  p.frames.push_back(FullFrame(s.c, interlaced));
  if (local) {
    p.frames.back().localPalette = s.pal;
  } else {
    p.globalPalette = s.pal;
  }
  p.story = story;
  return p;
}

}  // namespace laia::picgen
