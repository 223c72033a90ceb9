// The battle: the turn screen with its calm text panel, and the animations the game shows
// for every attack and for the victory. Every animation frame starts at the screen's origin,
// so the game waits one timer tick before each: 30 to 44 frames play for 1.6 to 2.4 seconds,
// and a frame where nothing changes is a 1 x 1 image that only holds the picture a tick.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "kit.h"

namespace laia::picgen {
namespace {

constexpr int kGround = 192;    // where the feet stand
constexpr int kTankyX = 16;     // Tanky, drawn twice size
constexpr int kLaiaX = 78;      // Laia, drawn twice size
constexpr int kMonsterX = 284;  // the monster's middle
constexpr double kMonsterScale = 0.85;
constexpr int kHitX = 266, kHitY = 152;  // where blows land on the monster

struct Actors {
  int laiaX = kLaiaX, laiaLift = 0;
  const Sprite* laia = nullptr;
  bool laiaFlip = false;  // facing left, back towards Tanky
  double sword = -999;    // angle in degrees, or none
  int tankyX = kTankyX, tankyLift = 0;
  const Sprite* tanky = nullptr;
  int monsterShift = 0;
  double monsterLean = 0;  // its head thrown back this many pixels, its feet where they stand
  MonsterPose monster;
  double monsterLeft = 1.0;  // share of the monster still there (it melts away on victory)
  bool panel = false;
  int shakeX = 0, shakeY = 0;          // the whole screen knocked aside by a heavy hit
  std::function<void(Scene&)> behind;  // drawn on the field behind everyone (a beam)
};

// Every colour the battle pictures use, claimed before the first frame so the animation's
// colour table is complete from its start.
constexpr int kSkyLevels = 40;  // entries 16..31 and 24 more: a step a row or three apart

void ClaimColours(Scene& s) {
  // The sky's ramp in forty steps, so neighbouring bands differ by a single step of the
  // colour registers and no stripe shows: the first sixteen in the sky's own entries, the
  // rest claimed with the scene's.
  Palette sky;
  sky.Stops(0, kSkyLevels, {{2, 1, 8}, {8, 4, 20}, {20, 8, 32}, {40, 14, 36}, {58, 28, 30}});
  std::vector<Rgb6> low;
  for (int i = 0; i < kSkyLevels; ++i) {
    if (i < 16) {
      s.pal.Set(16 + i, sky.entry[static_cast<std::size_t>(i)]);
    } else {
      low.push_back(sky.entry[static_cast<std::size_t>(i)]);
    }
  }
  s.Get("sky-low", kSkyLevels - 16, low);
  s.Get("far-hills", 8, {{4, 2, 10}, {10, 5, 18}, {18, 9, 26}});
  s.Get("field", 16, {{4, 8, 6}, {10, 18, 10}, {18, 28, 12}, {28, 38, 16}});  // in 3-row bands
  s.Get("monster", 8, {{3, 1, 6}, {10, 4, 16}, {22, 8, 30}, {36, 18, 44}});
  s.Get("belly", 6, {{14, 8, 12}, {28, 16, 24}, {42, 28, 34}});
  s.Get("bone", 5, {{26, 22, 16}, {46, 42, 32}, {62, 60, 50}});
  s.Get("rim", 4, {{20, 12, 4}, {44, 32, 8}, {63, 52, 20}, {63, 60, 44}});
  // The bursts, the slash and the smoke in ramps of 16 to 24 steps, so they are shaded
  // smoothly from the rim to the white-hot core instead of dithered.
  s.Get("fire", 24, {{20, 2, 2}, {40, 6, 2}, {56, 16, 4}, {63, 36, 8}, {63, 54, 20}, {63, 63, 50}});
  s.Get("magic", 24,
        {{14, 2, 24}, {30, 8, 44}, {46, 16, 58}, {58, 34, 63}, {63, 52, 63}, {63, 63, 63}});
  s.Get("slash", 16, {{10, 20, 30}, {24, 44, 56}, {44, 60, 63}, {63, 63, 63}});
  s.Get("smoke", 16, {{6, 5, 8}, {12, 10, 12}, {22, 20, 22}, {34, 32, 34}});
  s.Get("victory", 8, {{40, 16, 2}, {60, 34, 6}, {63, 52, 18}, {63, 63, 48}});
}

// The sky's entry for a row.
int SkyAt(const Scene& s, int y) {
  const int level =
      std::clamp(static_cast<int>(std::lround(y * (kSkyLevels - 1) / 149.0)), 0, kSkyLevels - 1);
  return level < 16 ? 16 + level : s.ramps.at("sky-low").first + level - 16;
}

// The field at nightfall: the sky, far hills with the old tower, the grass in bands.
void Field(Scene& s) {
  // The sky in forty plain bands, one register step apart: smooth to the eye, and rows of
  // one colour keep the many animation frames small.
  for (int y = 0; y < 150; ++y) s.c.FillRect(0, y, kWidth - 1, y, SkyAt(s, y));
  for (int i = 0; i < 24; ++i)
    s.c.Put(static_cast<int>(Hash01(i, 1, 55) * kWidth), static_cast<int>(Hash01(i, 2, 55) * 50),
            i % 3 ? SpriteInk('A') : ink::kWhite);
  // The moon, and far off on the horizon the old tower, in flat shapes.
  s.c.FillEllipse(200, 34, 7, 6, SpriteInk('a'));
  s.c.FillEllipse(202, 33, 6, 5.5, SkyAt(s, 33));
  Ramp hills = s.ramps.at("far-hills");
  // The tower stands low enough that its battlements show below the turn screen's panel.
  s.c.FillRect(150, 113, 157, 128, hills.At(0.6));
  s.c.FillRect(148, 110, 159, 113, hills.At(0.6));
  for (int x = 148; x <= 159; x += 3) s.c.FillRect(x, 108, x + 1, 109, hills.At(0.6));
  s.c.Put(153, 117, SpriteInk('y'));
  for (int x = 0; x < kWidth; ++x) {
    double n = 0.6 * ValueNoise(x / 60.0, 0.5, 91) + 0.4 * ValueNoise(x / 22.0, 1.5, 91);
    int top = 124 + static_cast<int>((0.5 - n) * 20);
    s.c.Put(x, top, hills.At(1));
    for (int y = top + 1; y < 150; ++y) s.c.Put(x, y, hills.At(0.3));
  }
  Ramp field = s.ramps.at("field");
  for (int y = 146; y < kHeight; ++y)
    s.c.FillRect(0, y, kWidth - 1, y, field.At(0.15 + 0.7 * (y - 146) / 54.0));
  for (int i = 0; i < 40; ++i) {
    int x = static_cast<int>(Hash01(i, 1, 90) * kWidth);
    int y = 152 + static_cast<int>(Hash01(i, 2, 90) * 46);
    s.c.Put(x, y, field.At(1));
    s.c.Put(x + 1, y - 1, field.At(1));
    s.c.Put(x + 2, y, field.At(1));
  }
}

void Draw(Scene& s, const Actors& a) {
  Field(s);
  const Sprite& tanky = a.tanky != nullptr ? *a.tanky : sprites::TankyIdle();
  const Sprite& laia = a.laia != nullptr ? *a.laia : sprites::LaiaStand();
  // Shadows stay on the ground, smaller the higher Laia leaps.
  GroundShadow(s, a.tankyX + 2, a.tankyX + 40, kGround);
  const int shrink = std::min(8, a.laiaLift / 12);
  GroundShadow(s, a.laiaX + 6 + shrink, a.laiaX + 24 - shrink, kGround);
  if (a.monsterLeft > 0)
    GroundShadow(s, kMonsterX - 30 + a.monsterShift, kMonsterX + 22 + a.monsterShift, kGround);
  if (a.behind) a.behind(s);
  DrawSprite(s.c, tanky, a.tankyX, kGround - 36 - a.tankyLift, 2);
  // Wider poses (arms up) stay centred where Laia stands, feet on the ground.
  DrawSprite(s.c, laia, a.laiaX - (laia.Width() - 14), kGround - laia.Height() * 2 - a.laiaLift, 2,
             a.laiaFlip);
  // Laia has her sword in hand all through the battle: lowered and forward when she stands
  // or runs, raised when she cheers or guards her face, up and forward as she casts.
  double sword = a.sword;
  if (sword < -900) {
    if (a.laia == &sprites::LaiaCheer()) {
      sword = 80;
    } else if (a.laia == &sprites::LaiaHurt()) {
      sword = 100;
    } else if (a.laia == &sprites::LaiaCast()) {
      sword = 45;
    } else {
      sword = -62;
    }
  }
  {
    // The grip in her hand, in the grid's cells, drawn twice size: the stretched arm's hand
    // at row 12, columns 13-14 (the pose two cells wider, drawn two cells to the left); the
    // lowered one at row 13, columns 11-12; raised over her head at rows 0-1, columns 14-15
    // (reaching) or 16-17 (cheering, four cells wider); before her face at rows 6-8, columns
    // 14-15 (hurt); forward for magic at rows 11-12, columns 11-12.
    const int top = kGround - laia.Height() * 2 - a.laiaLift;
    const int left = a.laiaX - (laia.Width() - 14);
    int hx = a.laiaX + 24, hy = top + 27;
    if (a.laia == &sprites::LaiaSwing()) hy = top + 25;
    if (a.laia == &sprites::LaiaCast()) hy = top + 24;
    if (a.laia == &sprites::LaiaReach()) {
      hx = left + 30;
      hy = top + 2;
    }
    if (a.laia == &sprites::LaiaCheer()) {
      hx = left + 34;
      hy = top + 2;
    }
    if (a.laia == &sprites::LaiaHurt()) {
      hx = left + 30;
      hy = top + 15;
    }
    if (a.laiaFlip) hx = left + laia.Width() * 2 - 1 - (hx - left);
    HeldSword(s, hx, hy, a.laiaFlip ? 180 - sword : sword, sword < 0 ? 22 : 26);
  }
  if (a.monsterLeft >= 1.0 && a.monsterLean != 0) {
    // Reeling from a blow: every row of it slid back, more the higher it is, so it tilts
    // about its feet.
    const Canvas before = s.c;
    Monster(s, kMonsterX + a.monsterShift, kGround, kMonsterScale, a.monster);
    const Canvas drawn = s.c;
    s.c = before;
    const double height = 100 * kMonsterScale;
    for (int y = 0; y < kHeight; ++y) {
      const int dx = static_cast<int>(std::lround(a.monsterLean * (kGround - y) / height));
      for (int x = 160; x < kWidth; ++x)
        if (drawn.At(x, y) != before.At(x, y)) s.c.Put(x + dx, y, drawn.At(x, y));
    }
  } else if (a.monsterLeft >= 1.0) {
    Monster(s, kMonsterX + a.monsterShift, kGround, kMonsterScale, a.monster);
  } else if (a.monsterLeft > 0) {
    // Melting away from the head down: above a wavering line it is gone, and along the line
    // its hide glows and breaks into sparkles.
    Canvas before = s.c;
    Monster(s, kMonsterX + a.monsterShift, kGround, kMonsterScale, a.monster);
    const double top = kGround - 100 * kMonsterScale, height = 100 * kMonsterScale + 2;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 160; x < kWidth; ++x) {
        if (s.c.At(x, y) == before.At(x, y)) continue;
        const double edge = top + (1 - a.monsterLeft) * height +
                            (ValueNoise(x / 5.0, a.monsterLeft * 7, 13) - 0.5) * 10;
        if (y < edge) {
          s.c.Put(x, y, before.At(x, y));
        } else if (y < edge + 2) {
          s.c.Put(x, y, ink::kWhite);
        } else if (y < edge + 5) {
          s.c.Put(x, y, SpriteInk(y < edge + 3.5 ? 'x' : 'X'));
        }
      }
  }
  if (a.panel) BattlePanel(s);
}

// The colours with the monster gone white for a blink.
Palette MonsterFlash(const Scene& s) {
  Palette p = s.pal;
  for (const char* name : {"monster", "belly"}) {
    Ramp r = s.ramps.at(name);
    for (int i = 0; i < r.count; ++i) p.Set(r.first + i, {63, 58 + i % 2 * 5, 63});
  }
  return p;
}

// All colours washed towards one, for a flash over the whole screen.
Palette Tint(const Palette& base, Rgb6 towards, double share) {
  Palette p = base;
  for (auto& e : p.entry) {
    e.r = static_cast<int>(std::lround(e.r + (towards.r - e.r) * share));
    e.g = static_cast<int>(std::lround(e.g + (towards.g - e.g) * share));
    e.b = static_cast<int>(std::lround(e.b + (towards.b - e.b) * share));
  }
  return p;
}

// A burst of fire, smoke or magic: a jagged ball shaded from its dark rim to its bright core
// along its ramp, one entry per step. A weaker burst is smaller and darker, not thinner.
void Burst(Scene& s, int cx, int cy, double r, const std::string& ramp, double strength = 1) {
  Ramp f = s.ramps.at(ramp);
  const double k = std::clamp(strength, 0.0, 1.0);
  r *= 0.55 + 0.45 * k;
  for (int y = static_cast<int>(cy - r); y <= cy + r; ++y)
    for (int x = static_cast<int>(cx - r); x <= cx + r; ++x) {
      double d = std::hypot(x - cx, (y - cy) * 1.15) / r;
      if (d > 1) continue;
      double jag = ValueNoise(std::atan2(y - cy, x - cx) * 3 + 10, r * 0.3, 7) * 0.35;
      if (d > 1 - jag) continue;
      double edge = d / (1 - jag);  // 0 at the core, 1 at the jagged rim
      s.c.Put(x, y, f.At((1.0 - 0.85 * edge) * (0.45 + 0.55 * k)));
    }
}

// A ring of magic on the ground round (cx, cy), seen from the side: a band three pixels
// deep shaded along the magic's ramp, brightest at its front; its back half passes behind
// whoever stands in it.
void Ring(Scene& s, int cx, int cy, double r, double strength) {
  Ramp m = s.ramps.at("magic");
  for (int y = static_cast<int>(cy - r * 0.5 - 3); y <= static_cast<int>(cy + r * 0.5 + 3); ++y)
    for (int x = static_cast<int>(cx - r - 3); x <= static_cast<int>(cx + r + 3); ++x) {
      const double dx = x + 0.5 - cx, dy = (y + 0.5 - cy) * 2;
      const double d = std::hypot(dx, dy) - r;
      if (std::abs(d) > 1.8) continue;
      const bool back = dy < 0;
      const int there = s.c.At(x, y);
      if (back && there >= ink::kOutline && there < ink::kOutline + ink::kCharacters) continue;
      const double front = 0.5 + 0.5 * dy / std::max(1.0, std::hypot(dx, dy));
      s.c.Put(x, y, m.At((1 - std::abs(d) / 2.2) * strength * (0.55 + 0.45 * front)));
    }
}

void Sparks(Scene& s, int cx, int cy, int count, double spread, unsigned seed) {
  for (int i = 0; i < count; ++i) {
    int x = cx + static_cast<int>((Hash01(i, 1, seed) - 0.5) * 2 * spread);
    int y = cy + static_cast<int>((Hash01(i, 2, seed) - 0.5) * 2 * spread * 0.8);
    Sparkle(s, x, y, 1 + static_cast<int>(Hash01(i, 3, seed) * 3),
            Hash01(i, 4, seed) > 0.5 ? ink::kWhite : SpriteInk('y'));
  }
}

// The slash of a sword: a bright crescent cut down across the monster's body through
// (cx, cy), from above its far shoulder to below its near hip, bowed towards the blow;
// thickest in its middle, a white core inside the slash's blue, thinner and darker as it
// fades.
void Slash(Scene& s, int cx, int cy, double r, double fade) {
  Ramp f = s.ramps.at("slash");
  const double x0 = cx + r * 0.55, y0 = cy - r * 0.85, x1 = cx - r * 0.6, y1 = cy + r * 0.8;
  const double len = std::hypot(x1 - x0, y1 - y0);
  const double nx = (y1 - y0) / len, ny = -(x1 - x0) / len;  // towards the upper left
  const double qx = (x0 + x1) / 2 + nx * r * 0.3, qy = (y0 + y1) / 2 + ny * r * 0.3;
  const double thick = 4.2 * (0.45 + 0.55 * fade);
  for (int y = static_cast<int>(std::min(y0, qy) - 6); y <= static_cast<int>(y1 + 6); ++y)
    for (int x = static_cast<int>(x1 - 6); x <= static_cast<int>(std::max(x0, qx) + 6); ++x) {
      double best = 1e9, along = 0;
      for (int i = 0; i <= 40; ++i) {
        const double u = i / 40.0, v = 1 - u;
        const double bx = v * v * x0 + 2 * u * v * qx + u * u * x1;
        const double by = v * v * y0 + 2 * u * v * qy + u * u * y1;
        const double d = std::hypot(x + 0.5 - bx, y + 0.5 - by);
        if (d < best) {
          best = d;
          along = u;
        }
      }
      const double width = thick * std::sin(3.14159265358979 * along);
      if (best > width) continue;
      const double pos = (1 - 0.8 * best / std::max(0.5, width)) * (0.35 + 0.65 * fade);
      s.c.Put(x, y, pos > 0.8 ? ink::kWhite : f.At(pos));
    }
}

// A projectile with a fading tail.
void Shot(Scene& s, double x, double y, double dx, double dy, const std::string& ramp, int r) {
  Ramp f = s.ramps.at(ramp);
  for (int k = 12; k >= 0; --k) {
    double t = k / 12.0;
    s.c.FillEllipse(x - dx * t * 3, y - dy * t * 3, r * (1 - t * 0.7), r * (1 - t * 0.7),
                    f.At(0.9 - t * 0.6));
  }
  s.c.FillEllipse(x, y, r * 0.5, r * 0.5, f.At(1));
}

struct Step {
  Actors actors;
  std::function<void(Scene&)> effect;
  std::optional<Palette> flash;
};

// The last step again `n` times: nothing changes, so each costs the game one timer tick and
// the file a 1 x 1 image. A flash held on goes on showing; `usual` brings the colours back.
void Hold(std::vector<Step>& v, int n, bool usual = false) {
  for (int i = 0; i < n; ++i) {
    Step again = v.back();
    if (usual) again.flash.reset();
    v.push_back(std::move(again));
  }
}

// The last step with the screen knocked aside, for the weight of a hit.
void Shake(std::vector<Step>& v, std::initializer_list<std::pair<int, int>> offsets) {
  Step base = v.back();
  for (auto [dx, dy] : offsets) {
    Step shaken = base;
    shaken.actors.shakeX = dx;
    shaken.actors.shakeY = dy;
    shaken.flash.reset();
    v.push_back(std::move(shaken));
  }
}

// The last step with the screen knocked aside as Shake does, while the effect goes on
// changing: `effect(k)` draws the k-th of the shaken frames.
void ShakeWith(std::vector<Step>& v, std::initializer_list<std::pair<int, int>> offsets,
               const std::function<std::function<void(Scene&)>(int)>& effect) {
  Step base = v.back();
  int k = 0;
  for (auto [dx, dy] : offsets) {
    Step shaken = base;
    shaken.actors.shakeX = dx;
    shaken.actors.shakeY = dy;
    shaken.flash.reset();
    shaken.effect = effect(k++);
    v.push_back(std::move(shaken));
  }
}

// A cloud of smoke: a few billows of the smoke ramp rising and spreading from (cx, cy) as
// `age` goes from 0 to 1, thinning as they go.
void SmokeCloud(Scene& s, int cx, int cy, double r, double age) {
  for (int i = 0; i < 4; ++i) {
    const double ox = (Hash01(i, 1, 44) - 0.5) * r * 1.2, oy = -(Hash01(i, 2, 44) * r * 0.6);
    Burst(s, static_cast<int>(cx + ox * (1 + age)), static_cast<int>(cy + oy - age * r * 0.8),
          r * (0.5 + 0.25 * i / 3.0) * (1 + 0.5 * age), "smoke", 0.85 - 0.3 * age - 0.08 * i);
  }
}

// The screen moved by (dx, dy), its edge rows and columns stretched into the gap.
void ShiftScreen(Canvas& c, int dx, int dy) {
  Canvas moved = c;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      moved.Put(x, y, c.At(std::clamp(x - dx, 0, kWidth - 1), std::clamp(y - dy, 0, kHeight - 1)));
  c = moved;
}

Picture Animate(const std::string& name, const std::string& story,
                const std::function<std::vector<Step>(const Scene&)>& script) {
  Scene s;
  ClaimColours(s);
  const Palette colours = s.pal;
  std::vector<Step> steps = script(s);
  std::optional<Animation> anim;
  for (const Step& step : steps) {
    Draw(s, step.actors);
    if (step.effect) step.effect(s);
    if (step.actors.shakeX != 0 || step.actors.shakeY != 0)
      ShiftScreen(s.c, step.actors.shakeX, step.actors.shakeY);
    if (!anim) {
      anim.emplace(s.c, colours);
    } else {
      anim->Add(s.c, step.flash);
    }
  }
  if (!(s.pal == colours)) throw std::runtime_error(name + ": a colour was claimed too late");
  Picture p;
  p.name = name;
  p.globalPalette = colours;
  p.frames = anim->Take();
  p.story = story;
  return p;
}

Picture TurnScreen() {
  Scene s;
  ClaimColours(s);
  Actors a;
  a.panel = true;
  Draw(s, a);
  Picture p;
  p.name = "batt1.gif";
  p.globalPalette = s.pal;
  p.frames.push_back(FullFrame(s.c));
  p.story =
      "The turn screen: a black panel with a gold rim, 38 columns by 13 rows, holds the hit "
      "points, the seven commands, the command line and the turn's message; below it the "
      "horned monster on the right faces Laia, sword in hand, and Tanky at the lower left.";
  return p;
}

// Each attack plays for about two seconds at one timer tick a frame: a wind-up, the blow,
// a hold on the hit with the screen knocked aside, and the way back.
std::vector<Step> LaiaAttack(const Scene& s) {
  std::vector<Step> v;
  Actors a;
  v.push_back({a, nullptr, std::nullopt});
  Hold(v, 1);
  // Wind-up: she leans back with the sword raised high over her head.
  a.laia = &sprites::LaiaReach();
  a.laiaX = kLaiaX - 3;
  a.sword = 145;
  v.push_back({a, nullptr, std::nullopt});
  Hold(v, 2);
  a.sword = -999;
  for (int i = 1; i <= 6; ++i) {  // the run towards the monster
    a.laiaX = kLaiaX + i * 21;
    a.laia = i % 2 ? &sprites::LaiaWalk() : &sprites::LaiaStand();
    a.laiaLift = i % 2 ? 3 : 0;
    v.push_back({a, nullptr, std::nullopt});
  }
  a.laia = &sprites::LaiaSwing();
  a.laiaLift = 0;
  for (double angle : {66.0, 30.0}) {
    a.sword = angle;
    v.push_back({a, nullptr, std::nullopt});
  }
  a.sword = -40;
  a.monsterShift = 3;
  v.push_back({a, [](Scene& sc) { Slash(sc, kHitX + 14, kHitY - 8, 36, 1.0); }, MonsterFlash(s)});
  Hold(v, 2);
  Shake(v, {{3, 1}, {-2, -1}, {1, 0}});
  a.monsterShift = 5;
  v.push_back({a,
               [](Scene& sc) {
                 Slash(sc, kHitX + 18, kHitY - 8, 38, 0.5);
                 Sparks(sc, kHitX, kHitY - 10, 8, 22, 1);
               },
               std::nullopt});
  v.push_back({a, [](Scene& sc) { Sparks(sc, kHitX + 4, kHitY - 14, 6, 30, 2); }, MonsterFlash(s)});
  Hold(v, 1, true);
  a.sword = -999;
  a.monsterLean = 0;
  a.laia = &sprites::LaiaWalk();
  for (int x : {180, 150, 120, 96}) {  // hop back
    a.laiaX = x;
    a.laiaLift = x == 150 ? 8 : 3;
    a.monsterShift = a.monsterShift > 0 ? a.monsterShift - 2 : 0;
    v.push_back({a, nullptr, std::nullopt});
  }
  v.push_back({Actors{}, nullptr, std::nullopt});
  Hold(v, 3);
  return v;
}

std::vector<Step> TankyAttack(const Scene& s) {
  std::vector<Step> v;
  Actors a;
  v.push_back({a, nullptr, std::nullopt});
  Hold(v, 1);
  // Wind-up: he rolls forward and draws the cannon back, ready.
  a.tankyX = kTankyX + 3;
  v.push_back({a, nullptr, std::nullopt});
  a.tankyX = kTankyX + 6;
  a.tanky = &sprites::TankyFire();
  v.push_back({a, nullptr, std::nullopt});
  Hold(v, 2);
  // The shot: a muzzle flash at the cannon's mouth, short of Laia, aimed up over her; the
  // recoil throws him back past where he stood, in smoke.
  const int mx = kTankyX + 6 + 38, my = kGround - 36 + 15;
  a.tanky = &sprites::TankyIdle();
  a.tankyX = kTankyX + 2;
  v.push_back({a,
               [=](Scene& sc) {
                 Burst(sc, mx + 3, my - 3, 7, "fire");
                 Burst(sc, mx + 3, my - 3, 3, "victory");
               },
               std::nullopt});
  a.tankyX = kTankyX - 2;
  v.push_back({a,
               [=](Scene& sc) {
                 Burst(sc, mx + 2, my - 5, 6, "smoke", 0.8);
                 // The shell just out of the muzzle: its trail leaves along the barrel and
                 // bends up into the climb.
                 Ramp f = sc.ramps.at("fire");
                 const double x0 = mx - 3, y0 = my - 3, x1 = mx + 4, y1 = my - 3;
                 const double x2 = mx + 16, y2 = my - 25;
                 for (int k = 0; k <= 16; ++k) {
                   const double t = k / 16.0, u = 1 - t;
                   const double x = u * u * x0 + 2 * u * t * x1 + t * t * x2;
                   const double y = u * u * y0 + 2 * u * t * y1 + t * t * y2;
                   sc.c.FillEllipse(x, y, 1.2 + 2.8 * t, 1.2 + 2.8 * t, f.At(0.3 + 0.6 * t));
                 }
                 sc.c.FillEllipse(x2, y2, 2, 2, f.At(1));
               },
               std::nullopt});
  // The shell climbs high over Laia's head and comes down on the monster.
  auto path = [=](double t) {
    // Steep out of the muzzle, so it is over Laia's head by the time it reaches her.
    return std::pair<double, double>(
        mx + (kHitX - mx) * t, my + (kHitY - my) * t - std::pow(std::sin(t * 3.14159), 0.6) * 84);
  };
  for (int i = 0; i < 6; ++i) {
    double t = 0.26 + i * 0.13;
    a.tankyX = kTankyX - (i < 2 ? 4 - i : (i < 4 ? 1 : 0));
    auto [x, y] = path(t);
    auto [px, py] = path(t - 0.05);
    v.push_back({a,
                 [=](Scene& sc) {
                   // The muzzle's smoke grows as it rises, then thins out to wisps.
                   if (i < 3) {
                     Burst(sc, mx - 2 + i * 2, my - 8 - i * 6, 5.0 + i * 2, "smoke", 0.8);
                   } else if (i < 5) {
                     const Canvas before = sc.c;
                     Burst(sc, mx + 2 + i * 2, my - 8 - i * 6, 9.0 - (i - 3) * 1.5, "smoke",
                           0.7 - (i - 3) * 0.2);
                     for (int py2 = 0; py2 < kHeight / 2 + 60; ++py2)
                       for (int px2 = 0; px2 < kWidth / 2; ++px2)
                         if (i == 3 ? (px2 + py2) % 2 != 0
                                    : (px2 % 2 != 0 || (px2 / 2 + py2) % 2 != 0))
                           sc.c.Put(px2, py2, before.At(px2, py2));
                   }
                   Shot(sc, x, y, (x - px) / 3, (y - py) / 3, "fire", 4);
                 },
                 std::nullopt});
  }
  // The hit: the shell bursts and knocks the monster back.
  a.tankyX = kTankyX;
  int k = 0;
  for (double r : {12.0, 20.0, 26.0}) {
    // The monster stands six pixels from the screen's right edge, so the blow throws its
    // head and shoulders back rather than the whole of it: it reels, its feet planted.
    a.monsterShift = 0;
    a.monsterLean = k == 0 ? 3 : (k == 1 ? 5 : 6);
    v.push_back({a, [=](Scene& sc) { Burst(sc, kHitX, kHitY, r, "fire"); },
                 k == 0 ? std::optional<Palette>(MonsterFlash(s)) : std::nullopt});
    if (k == 0) Hold(v, 1);
    ++k;
  }
  // The fire rolls and darkens while the screen shakes, then turns to smoke.
  ShakeWith(v, {{-3, 1}, {1, 0}, {-1, -1}}, [](int j) {
    return [j](Scene& sc) {
      Burst(sc, kHitX + j, kHitY - 3 * j, 28.0 + j * 2, "fire", 0.9 - j * 0.12);
    };
  });
  // The shake kicks towards Tanky first, and the monster is still reeling through it.
  for (std::size_t q = v.size() - 3; q < v.size(); ++q)
    v[q].actors.monsterLean = q == v.size() - 3 ? 6 : 5;
  a.monsterLean = 5;
  v.push_back(
      {a, [](Scene& sc) { Burst(sc, kHitX + 3, kHitY - 10, 30, "fire", 0.5); }, std::nullopt});
  a.monsterLean = 4;
  v.push_back({a, [](Scene& sc) { SmokeCloud(sc, kHitX, kHitY - 10, 20, 0.0); }, std::nullopt});
  for (int j = 1; j <= 3; ++j) {
    a.monsterLean = 3 - j;  // it rights itself
    v.push_back(
        {a, [=](Scene& sc) { SmokeCloud(sc, kHitX, kHitY - 10, 20, j / 3.0); }, std::nullopt});
  }
  // The smoke thins out and drifts off in wisps before it is gone.
  v.push_back({a, [](Scene& sc) { SmokeCloud(sc, kHitX + 2, kHitY - 30, 11, 1.0); }, std::nullopt});
  v.push_back(
      {a, [](Scene& sc) { Burst(sc, kHitX + 6, kHitY - 44, 6, "smoke", 0.25); }, std::nullopt});
  v.push_back({a, nullptr, std::nullopt});
  Hold(v, 1);
  return v;
}

std::vector<Step> LaiaSpecial(const Scene& s) {
  std::vector<Step> v;
  Actors a;
  v.push_back({a, nullptr, std::nullopt});
  a.laia = &sprites::LaiaCast();
  // Her raised hands at the grid's rows 11-12, columns 11-12; the orb gathers in front of
  // them, clear of her face.
  const int hx = kLaiaX + 26, hy = kGround - 52 + 24;
  for (int i = 1; i <= 6; ++i) {  // the magic gathers
    v.push_back({a,
                 [=](Scene& sc) {
                   Ring(sc, kLaiaX + 14, kGround - 4, 6.0 + i * 2.4, 0.6 + i * 0.07);
                   Ring(sc, kLaiaX + 14, kGround - 4, 2.0 + i * 1.7, 0.4 + i * 0.08);
                   Burst(sc, hx + 12, hy - 1, 2 + i * 1.2, "magic");
                 },
                 std::nullopt});
  }
  Hold(v, 4);
  for (int i = 1; i <= 5; ++i) {  // the orb flies
    double t = i / 5.0;
    double x = hx + 12 + (kHitX - hx - 12) * t, y = hy - 1 + (kHitY - 20 - hy + 1) * t;
    v.push_back({a,
                 [=](Scene& sc) {
                   Shot(sc, x, y, 10, 0, "magic", 7);
                   Sparks(sc, static_cast<int>(x) - 20, static_cast<int>(y), 4, 12,
                          static_cast<unsigned>(10 + i));
                 },
                 std::nullopt});
  }
  a.laia = nullptr;
  Palette purple = Tint(s.pal, {50, 10, 63}, 0.35);
  for (int i = 0; i < 4; ++i) {
    a.monsterShift = i < 3 ? 3 + i : 2;
    v.push_back(
        {a,
         [=](Scene& sc) {
           Burst(sc, kHitX, kHitY - 20, 18.0 + i * 8, "magic", 1.0 - i * 0.2);
           Sparks(sc, kHitX, kHitY - 20, 10, 30.0 + i * 6, static_cast<unsigned>(20 + i));
         },
         i % 2 == 0 ? std::optional<Palette>(i == 0 ? purple : MonsterFlash(s)) : std::nullopt});
    if (i == 0) {
      Hold(v, 1);
      Shake(v, {{2, 1}, {-2, 0}, {1, -1}});
    }
  }
  Hold(v, 1);
  a.monsterShift = 1;
  v.push_back({a, [](Scene& sc) { Sparks(sc, kHitX, kHitY - 30, 5, 40, 31); }, std::nullopt});
  Hold(v, 1);
  v.push_back({Actors{}, nullptr, std::nullopt});
  Hold(v, 5);
  return v;
}

std::vector<Step> TankySpecial(const Scene& s) {
  std::vector<Step> v;
  Actors a;
  v.push_back({a, nullptr, std::nullopt});
  // Wind-up: the hatch opens and Tanky braces.
  a.tanky = &sprites::TankyFire();
  v.push_back({a, nullptr, std::nullopt});
  Hold(v, 4);
  const int lx = kTankyX + 16, ly = kGround - 36;
  // Three rockets leave the hatch one after another and arc over onto the monster.
  auto rocket = [&](double t) {
    double x = lx + (kHitX - lx) * t;
    double y = ly + (kHitY - 30 - ly) * t - std::sin(t * 3.14159) * 90;
    return std::pair<double, double>(x, y);
  };
  Ramp trail = s.ramps.at("smoke");
  for (int i = 0; i < 12; ++i) {
    a.tankyLift = i < 5 ? (i % 2) * 2 : 0;
    a.monsterShift = i >= 8 ? 2 + (i % 2) * 2 : 0;
    v.push_back(
        {a,
         [=](Scene& sc) {
           for (int k = 0; k < 3; ++k) {
             double t = (i - k * 2.0) / 7.0;
             if (i == k * 2) Burst(sc, lx + 2, ly - 2, 5, "fire");  // it leaves the hatch
             if (t <= 0 || t > 1.0) continue;
             auto [x, y] = rocket(t);
             auto [px, py] = rocket(std::max(0.0, t - 0.1));
             // A smoke trail two pixels wide behind a bright head.
             for (int d = 0; d < 2; ++d)
               sc.c.Line(static_cast<int>(px), static_cast<int>(py) + d, static_cast<int>(x),
                         static_cast<int>(y) + d, trail.At(0.6 + 0.3 * d));
             Shot(sc, x, y, (x - px) / 4, (y - py) / 4, "fire", 3);
           }
           for (int k = 0; k < 3; ++k) {  // hits so far
             double t = (i - k * 2.0) / 7.0;
             if (t > 1.0)
               Burst(sc, kHitX + k * 8 - 8, kHitY - 30 + k * 14, 12.0 + (t - 1) * 30, "fire");
           }
         },
         i == 8 || i == 10 ? std::optional<Palette>(MonsterFlash(s)) : std::nullopt});
  }
  a.tanky = nullptr;
  a.tankyLift = 0;
  for (int i = 0; i < 4; ++i) {  // the big blast
    a.monsterShift = 4 - i;
    v.push_back({a,
                 [=](Scene& sc) {
                   Burst(sc, kHitX, kHitY - 16, 36.0 - i * 3, i < 2 ? "fire" : "smoke",
                         1 - i * 0.15);
                 },
                 i == 0 ? std::optional<Palette>(Tint(s.pal, {63, 63, 58}, 0.92)) : std::nullopt});
    if (i == 0) {
      Hold(v, 1);
      // The blast swells and boils while the screen shakes.
      ShakeWith(v, {{3, 2}, {-3, -1}, {2, 1}, {-1, 0}}, [](int j) {
        return [j](Scene& sc) {
          Burst(sc, kHitX - j, kHitY - 16 - j * 3, 37.0 + j * 1.5, "fire", 0.95 - j * 0.1);
        };
      });
    }
  }
  Hold(v, 2);
  v.push_back({Actors{}, nullptr, std::nullopt});
  Hold(v, 5);
  return v;
}

// The whole screen white for one frame but the text's black: the flash of the combo.
Palette WhiteFlash(const Palette& base) {
  Palette p = base;
  for (std::size_t i = 1; i < p.entry.size(); ++i) p.entry[i] = {63, 63, 63};
  return p;
}

std::vector<Step> Combo(const Scene& s) {
  std::vector<Step> v;
  Actors a;
  v.push_back({a, nullptr, std::nullopt});
  Ramp beamRamp = s.ramps.at("slash");
  // The cannon's mouth, and the charge gathering in it.
  const int bx = kTankyX + 42, by = kGround - 36 + 15;
  auto charge = [=](double r, double k) {
    return [=](Scene& sc) { Burst(sc, bx + 2, by, r, "slash", k); };
  };
  // Laia turns and runs back to Tanky, and jumps up onto his turret.
  a.laia = &sprites::LaiaWalk();
  a.laiaFlip = true;
  for (const auto& [x, lift] :
       std::initializer_list<std::pair<int, int>>{{62, 0}, {44, 6}, {26, 24}}) {
    a.laiaX = x;
    a.laiaLift = lift;
    v.push_back({a, nullptr, std::nullopt});
  }
  // On the turret's top, facing the monster; the cannon draws back and charges.
  a.laia = &sprites::LaiaStand();
  a.laiaFlip = false;
  a.laiaX = kTankyX + 1;
  a.laiaLift = 31;
  a.sword = 35;  // ready, held up and forward, clear of the turret and her face
  a.tanky = &sprites::TankyFire();
  for (int i = 1; i <= 4; ++i) {
    a.tankyLift = i == 2 ? 1 : 0;
    v.push_back({a, charge(2.0 + i * 2.2, 0.4 + i * 0.15), std::nullopt});
  }
  a.tankyLift = 0;
  // She springs off high over the field, the sword out forward at arm's length and
  // pointing down the way she will strike, clear of her face...
  a.laia = &sprites::LaiaSwing();
  const int leap[][3] = {{40, 62, -20}, {72, 88, -20}, {104, 102, -25}, {136, 106, -25}};
  for (const auto& j : leap) {
    a.laiaX = j[0];
    a.laiaLift = j[1];
    a.sword = j[2];
    v.push_back({a, charge(10, 0.9), std::nullopt});
  }
  // ...and Tanky fires: a thick beam with a white core, and she comes down along it.
  auto beam = [=](Scene& sc, double width) {
    for (int x = bx; x < kHitX + 6; ++x) {
      double t = static_cast<double>(x - bx) / (kHitX - bx);
      int y = static_cast<int>(std::lround(by + (kHitY - 6 - by) * t));
      for (int d = -static_cast<int>(width) - 1; d <= width + 1; ++d) {
        const double e = std::abs(d) / (width + 1);
        sc.c.Put(x, y + d, e <= 0.4 ? ink::kWhite : beamRamp.At(1.15 - e));
      }
    }
    Burst(sc, bx + 3, by, width + 4, "slash");
  };
  a.tanky = &sprites::TankyIdle();
  const int fall[][3] = {{164, 98, -30}, {190, 80, -30}, {208, 56, -35}, {220, 30, -40}};
  for (int i = 0; i < 4; ++i) {
    a.laiaX = fall[i][0];
    a.laiaLift = fall[i][1];
    a.sword = fall[i][2];
    a.tankyX = kTankyX - (i < 2 ? 2 * (i + 1) : 4 - i);
    a.behind = [=](Scene& sc) { beam(sc, 2.0 + i * 0.7); };  // she comes down in front of it
    // Where the beam strikes the monster's side it flares, over the monster but behind
    // Laia and her blade: the picture drawn without her tells which pixels are hers.
    const Actors here = a;
    v.push_back({a,
                 [=](Scene& sc) {
                   Scene bare = sc;
                   Actors away = here;
                   away.laiaX = -200;
                   Draw(bare, away);
                   const Canvas before = sc.c;
                   Burst(sc, kMonsterX - 30, kHitY - 8, 5.0 + i * 1.5, "slash", 0.7 + i * 0.1);
                   for (int y = kHitY - 24; y <= kHitY + 8; ++y)
                     for (int x = kMonsterX - 46; x <= kMonsterX - 14; ++x)
                       if (before.At(x, y) != bare.c.At(x, y)) sc.c.Put(x, y, before.At(x, y));
                 },
                 std::nullopt});
  }
  // The cut goes through the monster's body: it blinks white, then the screen does.
  a.laiaX = 222;
  a.laiaLift = 10;
  a.sword = -60;
  a.monsterShift = 4;
  a.tankyX = kTankyX;
  a.behind = [=](Scene& sc) { beam(sc, 4.5); };
  auto cut = [=](Scene& sc) { Slash(sc, kHitX + 14, kHitY - 8, 40, 1.0); };
  v.push_back({a, cut, MonsterFlash(s)});
  v.push_back({a, cut, WhiteFlash(s.pal)});
  a.laiaLift = 0;      // she lands in front of it, and the beam is spent
  a.monsterShift = 0;  // the whole screen shakes instead, within the edge
  a.monsterLean = 4;   // the cut throws its head back, its feet planted
  a.behind = nullptr;
  v.push_back({a, [](Scene& sc) { Slash(sc, kHitX + 18, kHitY - 8, 42, 0.7); }, std::nullopt});
  // The cut fades and thins out while the screen shakes hard, and the hit catches fire.
  ShakeWith(v, {{-5, 2}, {4, -2}, {-4, 1}, {3, 0}, {-2, -1}, {1, 0}}, [](int j) {
    return [j](Scene& sc) {
      if (j < 4) {
        const Canvas before = sc.c;
        Slash(sc, kHitX + 18 + j, kHitY - 8, 42, 0.55 - j * 0.12);
        for (int y = 90; y < kHeight; ++y)
          for (int x = 220; x < kWidth; ++x)
            if (j == 2 ? (x + y) % 2 != 0 : (j == 3 && (x % 2 != 0 || (x / 2 + y) % 2 != 0)))
              sc.c.Put(x, y, before.At(x, y));
      }
      if (j >= 2) Burst(sc, kHitX + 8, kHitY - 16, 8.0 + j * 3, "fire", 0.5 + j * 0.1);
    };
  });
  // The monster rocks back with the blows while the screen shakes, as far as the edge
  // allows: less when the screen is knocked right.
  {
    const double lean[] = {6, 0, 6, 1, 6, 4};
    for (std::size_t q = 0; q < 6; ++q) v[v.size() - 6 + q].actors.monsterLean = lean[q];
  }
  // The monster reels in bursts of fire and magic, rocking back and righting itself.
  for (int i = 0; i < 5; ++i) {
    a.monsterShift = 0;
    a.monsterLean = std::array<double, 5>{6, 3, 6, 3, 1}[static_cast<std::size_t>(i)];
    a.monster.hurt = 0;
    v.push_back({a,
                 [=](Scene& sc) {
                   // Growing, then the magic sinks back before it goes.
                   const double r[] = {22, 30, 38, 32, 22};
                   Burst(sc, kHitX + 8, kHitY - 16, r[i], i < 2 ? "fire" : "magic", 1.0 - i * 0.16);
                   // The sparks fly within the screen, clear of its right edge.
                   const Canvas before = sc.c;
                   Sparks(sc, kHitX + 8, kHitY - 20, 14, 30.0 + i * 10,
                          static_cast<unsigned>(40 + i));
                   for (int y = 0; y < kHeight; ++y)
                     for (int x = 312; x < kWidth; ++x)
                       if (sc.c.At(x, y) != before.At(x, y) &&
                           (sc.c.At(x, y) == ink::kWhite || sc.c.At(x, y) == SpriteInk('y')))
                         sc.c.Put(x, y, before.At(x, y));
                 },
                 i == 1 || i == 3 ? std::optional<Palette>(MonsterFlash(s)) : std::nullopt});
  }
  Hold(v, 1, true);
  a.sword = -999;
  a.monsterLean = 0;
  a.laia = &sprites::LaiaWalk();
  a.laiaFlip = true;
  for (int x : {196, 162, 128, 100}) {  // back to her place
    a.laiaX = x;
    a.laiaLift = x == 162 ? 12 : (x == 128 ? 8 : 3);
    a.monsterShift = a.monsterShift > 1 ? a.monsterShift - 2 : 0;
    std::function<void(Scene&)> last;  // the magic's last glow as she turns away
    if (x == 196) last = [](Scene& sc) { Burst(sc, kHitX + 8, kHitY - 20, 12, "magic", 0.3); };
    v.push_back({a, last, std::nullopt});
  }
  v.push_back({Actors{}, nullptr, std::nullopt});
  Hold(v, 6);
  return v;
}

std::vector<Step> EnemyAttack(const Scene& s) {
  std::vector<Step> v;
  Actors a;
  v.push_back({a, nullptr, std::nullopt});
  for (double r : {0.35, 0.7, 1.0}) {  // the monster rears up
    a.monster.raise = r;
    a.monster.eyesBright = r > 0.6;
    a.monsterShift = static_cast<int>(r * 5);
    v.push_back({a, nullptr, std::nullopt});
  }
  Hold(v, 5);
  // A wave of fire rolls over the field towards Laia and Tanky: a wall of flames, tallest
  // at its front, lower and lower behind it, licking and swaying as it comes.
  auto wave = [](Scene& sc, double front, int frame, double height) {
    Ramp fire = sc.ramps.at("fire");
    for (int j = 10; j >= 0; --j) {
      const double fx = front + j * 6.5;
      const double h =
          height * (j == 0 ? 0.85 : 1.0 - j * 0.075) * (0.75 + 0.4 * Hash01(j, frame, 21));
      Flame(sc, fire, fx, kGround + 2, 20 - j * 0.6, h, static_cast<unsigned>(j * 7 + 3),
            frame * 1.3 + j);
    }
  };
  for (int i = 0; i < 6; ++i) {
    a.monster.raise = 1 - i * 0.2;
    a.monsterShift = 5 - i;
    const double x = 220 - i * 30;
    v.push_back({a, [=](Scene& sc) { wave(sc, x, i, 34 + i * 4); }, std::nullopt});
  }
  a.monster = MonsterPose{};
  a.monsterShift = 0;
  Palette red = Tint(s.pal, {63, 0, 0}, 0.4);
  a.laia = &sprites::LaiaHurt();
  for (int i = 0; i < 4; ++i) {  // the hit: the heroes shake, the screen flashes red
    a.laiaX = kLaiaX + (i % 2 ? 4 : -4);
    a.tankyX = kTankyX + (i % 2 ? -3 : 3);
    v.push_back({a,
                 [=](Scene& sc) {
                   if (i < 2) {
                     wave(sc, 24 - i * 12, 6 + i, 56 - i * 12);
                   } else {
                     Burst(sc, 60, 160, 24, "smoke", 0.4);
                   }
                 },
                 i % 2 == 0 ? std::optional<Palette>(i == 0 ? red : Tint(s.pal, {63, 0, 0}, 0.2))
                            : std::nullopt});
    if (i == 0) {
      Hold(v, 2);
      Shake(v, {{-3, 1}, {3, -1}, {-2, 0}});
    }
  }
  Hold(v, 1);
  v.push_back({Actors{}, nullptr, std::nullopt});
  Hold(v, 6);
  return v;
}

std::vector<Step> Victory(const Scene& s) {
  std::vector<Step> v;
  Actors a;
  v.push_back({a, nullptr, MonsterFlash(s)});
  Hold(v, 1);
  v.push_back({a, nullptr, std::nullopt});
  Hold(v, 1);
  v.push_back({a, nullptr, MonsterFlash(s)});
  Hold(v, 1);
  for (int i = 1; i <= 8; ++i) {  // the monster melts into sparkles
    a.monsterLeft = 1.0 - i * 0.125;
    a.laia = i % 2 ? &sprites::LaiaCheer() : &sprites::LaiaStand();
    a.laiaLift = i % 2 ? 10 : 0;
    a.tanky = &sprites::TankyCheer();
    a.tankyLift = i % 2 ? 0 : 5;
    v.push_back({a,
                 [=](Scene& sc) {
                   Sparks(sc, kMonsterX - 6, kGround - 40 - i * 8, 10, 36,
                          static_cast<unsigned>(60 + i));
                 },
                 std::nullopt});
  }
  a.monsterLeft = 0;
  Ramp gold = s.ramps.at("victory");
  for (int i = 0; i < 12; ++i) {  // VICTORY drops in while they cheer
    a.laia = i % 2 ? &sprites::LaiaStand() : &sprites::LaiaCheer();
    a.laiaLift = i % 2 ? 0 : 12;
    a.tankyLift = i % 2 ? 6 : 0;
    int y = 18 + std::min(4, i) * 8;
    v.push_back({a,
                 [=](Scene& sc) {
                   DrawRampCaption(sc.c, "VICTORY!", (kWidth - CaptionWidth("VICTORY!", 4)) / 2, y,
                                   gold.first, gold.count, SpriteInk('k'), 4);
                   Sparks(sc, 160, y + 12, 6, 70, static_cast<unsigned>(70 + i % 4));
                 },
                 std::nullopt});
  }
  // They land, and the cheer holds.
  a.laia = &sprites::LaiaCheer();
  a.laiaLift = 0;
  a.tankyLift = 0;
  v.push_back({a,
               [=](Scene& sc) {
                 DrawRampCaption(sc.c, "VICTORY!", (kWidth - CaptionWidth("VICTORY!", 4)) / 2, 50,
                                 gold.first, gold.count, SpriteInk('k'), 4);
                 Sparks(sc, 160, 62, 6, 70, 73);
               },
               std::nullopt});
  Hold(v, 11);
  return v;
}

}  // namespace

std::vector<Picture> MakeBattle() {
  return {
      TurnScreen(),
      Animate("laiaatck.gif",
              "Laia winds up with her sword high over her head, runs at the monster and cuts "
              "down across its body; it blinks white and staggers, the screen shakes; she "
              "hops back.",
              LaiaAttack),
      Animate("tankyatc.gif",
              "Tanky rolls forward and fires: a muzzle flash at the cannon's mouth, the "
              "recoil throws him back in smoke, the shell climbs high over Laia and bursts on "
              "the monster, which is knocked back; the screen shakes and the fire turns to "
              "smoke.",
              TankyAttack),
      Animate("laiaspec.gif",
              "Laia's special: a magic ring gathers at her feet and a violet orb before her "
              "hands; the orb flies and bursts over the monster in a violet flash.",
              LaiaSpecial),
      Animate("tankyspc.gif",
              "Tanky's special: three rockets leave his hatch in flashes, arc high and "
              "explode on the monster, then one big blast with a near-white flash.",
              TankySpecial),
      Animate("combatck.gif",
              "The combo, the strongest and longest: Laia runs back and jumps onto Tanky's "
              "turret while his cannon charges, and springs off high; he fires a thick "
              "white-cored beam, she comes down along it and cuts through the monster, one "
              "frame flashes pure white, the screen shakes hard and the monster reels in "
              "bursts of fire and magic.",
              Combo),
      Animate("enmatck.gif",
              "The monster rears with blazing eyes and claws raised and rolls a wave of "
              "flames over the field onto Laia and Tanky; they shake and the screen flashes "
              "red.",
              EnemyAttack),
      Animate("winbatle.gif",
              "Victory: the monster blinks and melts away into light from its head down, "
              "Laia and Tanky jump for joy and VICTORY! drops in.",
              Victory),
  };
}

}  // namespace laia::picgen
