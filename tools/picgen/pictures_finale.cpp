// The finale: the new tower, the wizard and his last monster before the battle; the
// Powerstone won back, the world at peace and the end, whose rainbow colours 16..31 the
// closing circles go on to use.
#include <cmath>
#include <initializer_list>

#include "kit.h"
#include "scenery.h"

namespace laia::picgen {
namespace {

Picture Interlaced(const std::string& name, const Scene& s, const std::string& story) {
  return StillPicture(name, s, true, false, story);
}

// The wizard's hall inside the new tower, with a torch on each pillar named in `torches`.
void Hall(Scene& s, std::initializer_list<int> torches = {40, 280}) {
  // Cool blue-grey stone, so the wizard's violet, the Powerstone's rose and the torches' fire
  // stand out against it.
  Ramp wall = s.Get("hall-stone", 8, {{3, 4, 7}, {9, 11, 17}, {18, 21, 29}, {30, 33, 41}});
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool joint = y % 16 == 15 || (x + (y / 16 % 2) * 12) % 24 == 0;
      double light = 1 - std::hypot(x - 160.0, y - 90.0) / 220;
      s.c.RampPut(x, y, wall.first, wall.count,
                  light * 0.7 - (joint ? 0.2 : 0) + (Hash01(x, y, 1) - 0.5) * 0.08);
    }
  // Pillars.
  for (int px : {40, 280}) {
    for (int y = 0; y < 200; ++y)
      for (int dx = -14; dx <= 14; ++dx) {
        double u = dx / 14.0;
        s.c.RampPut(px + dx, y, wall.first, wall.count, 0.9 - 0.4 * (u + 1) - 0.3 * u * u);
      }
  }
  Ramp floor = s.Get("hall-floor", 6, {{4, 4, 8}, {12, 13, 20}, {24, 26, 34}});
  for (int y = 160; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      s.c.RampPut(x, y, floor.first, floor.count,
                  0.3 + 0.5 * (y - 160) / 40.0 + (((x / 20) + (y / 10)) % 2 ? 0.1 : -0.1));
  // Torches on the pillars: a bracket, a ragged flame, and its warm light on the stone.
  const Ramp fire = FlameRamp(s);
  for (int px : torches) {
    s.Glow(px, 66, 30, fire, 0.45);
    // An iron plate on the pillar, a ring round the torch's stick, and a brass cup on top.
    s.c.FillRect(px - 4, 81, px + 4, 89, SpriteInk('k'));
    s.c.FillRect(px - 3, 82, px + 3, 88, SpriteInk('d'));
    s.c.FillRect(px - 3, 82, px + 3, 82, SpriteInk('D'));
    for (int y = 74; y <= 92; ++y) {
      s.c.Put(px - 2, y, SpriteInk('k'));
      s.c.Put(px - 1, y, SpriteInk('b'));
      s.c.Put(px, y, SpriteInk('b'));
      s.c.Put(px + 1, y, SpriteInk('B'));
      s.c.Put(px + 2, y, SpriteInk('k'));
    }
    s.c.FillRect(px - 3, 84, px + 3, 85, SpriteInk('M'));  // the ring
    s.c.FillRect(px - 3, 84, px + 3, 84, SpriteInk('m'));
    s.c.FillRect(px - 4, 71, px + 4, 74, SpriteInk('k'));  // the cup
    s.c.FillRect(px - 3, 72, px + 3, 73, SpriteInk('Y'));
    s.c.FillRect(px - 3, 72, px + 1, 72, SpriteInk('y'));
    Flame(s, fire, px, 72, 8, 16, static_cast<unsigned>(px), 0);
  }
}

// The torches on the pillars light the people in the hall from above on either side.
void TorchLight(Scene& s, std::initializer_list<int> torches = {40, 280}) {
  const int flame = s.ramps.at("flame").At(0.75);
  for (int px : torches) {
    RimLight(s, 0, 48, 319, 199, px, 66, flame, 0.9, 150);
  }
}

}  // namespace

std::vector<Picture> MakeFinale() {
  std::vector<Picture> out;
  {  // t1: the new tower.
    Scene s;
    Ramp sky = s.Sky(StormSky());
    s.c.VerticalRamp(0, 160, sky.first, sky.count);
    Ramp cloud = s.Get("storm-cloud", 6, {{6, 2, 8}, {14, 6, 16}, {24, 12, 26}});
    for (int i = 0; i < 6; ++i)
      s.c.ShadedEllipse(20 + i * 60, 20 + (i % 3) * 8, 44, 12, cloud.first, cloud.count, -0.3,
                        -0.9);
    Ramp bolt = s.Get("bolt", 4, {{20, 22, 44}, {36, 38, 58}, {52, 54, 63}});
    s.Glow(70, 40, 44, cloud, 0.8);  // the flash lights the clouds round the bolt
    Hills(s, 150, 8, 60, 71, "far-hills", {{3, 1, 6}, {8, 3, 12}, {14, 6, 18}});
    // The bolt runs from the clouds down to the hills behind the tree, where it strikes.
    JaggedBolt(s, bolt, 78, 34, 146, -0.5, 12, 1.0, 2, 10);
    // Its roof's point clear of the caption above.
    Tower(s, 200, 180, 60, 98, TowerKind::Dark, false, true, 0.7);
    Battlements(s, 200, 180 - 98, 60, s.ramps.at("obsidian"));
    Meadow(s, 176, true);
    Tree(s, 40, 186, 30, true);
    Actor(s, sprites::TankyIdle(), 96, 196 - 18, 1);
    Actor(s, sprites::LaiaStand(), 120, 197 - 26, 1);
    CharacterLight(s, {22, 8, 26}, 0.24, 0.3);  // the storm's violet dark
    StoryCaption(s, "THE NEW TOWER.", "THE POWERSTONE MUST BE INSIDE!", true);
    out.push_back(Interlaced("t1.gif", s,
                             "The new tower: black stone with glowing runes under a storm; Laia "
                             "and Tanky small at its door."));
  }
  {  // t2: the wizard with the stone.
    Scene s;
    s.share = 2;  // a full table: its glows share near colours
    Hall(s);
    // A dais of three steps lifts him over the two: each step a lit top seen from a little
    // above and a front in shade.
    Ramp step = s.Get("dais", 6, {{8, 9, 14}, {18, 20, 28}, {32, 34, 42}, {44, 46, 54}});
    const int steps[][3] = {{172, 182, 82}, {163, 172, 64}, {154, 163, 46}};  // top, foot, half
    for (const auto& st : steps) {
      const int top = st[0], foot = st[1], half = st[2];
      for (int y = top; y < foot; ++y)
        for (int x = 160 - half; x <= 160 + half; ++x) {
          const bool face = y >= top + 3;
          double tone = face ? 0.3 - 0.15 * (y - top - 3) / (foot - top) : 0.85 - 0.1 * (y - top);
          if (x == 160 - half || x == 160 + half) tone -= 0.15;
          s.c.RampPut(x, y, step.first, step.count, tone + (Hash01(x, y, 3) - 0.5) * 0.06);
        }
    }
    // He holds the Powerstone in both hands before him, below his beard.
    const int wizX = 144, wizY = 154 - 2 * poses::WizardHold().Height(), stoneY = wizY + 42;
    Powerstone(s, 160, stoneY, 5);  // its glow behind him on the wall
    Actor(s, poses::WizardHold(), wizX, wizY, 2);
    Powerstone(s, 160, stoneY, 5, 0.0);
    Hand(s, 150, stoneY - 1);
    Hand(s, 167, stoneY - 1);
    Actor(s, sprites::TankyIdle(), 78, 196 - 36, 2);
    Actor(s, sprites::LaiaStand(), 32, 196 - 52, 2);
    // The torches' warm light on everyone in the hall, and on the rims of the two below them.
    CharacterLight(s, {63, 38, 14}, 0.14, 0.0);
    TorchLight(s);
    RimLight(s, 0, 120, 140, 199, 40, 70, s.ramps.at("flame").At(0.8), 1.0, 140);
    RimLight(s, 120, 100, 200, 170, 160, stoneY, s.ramps.at("powerstone-halo").At(1), 0.8, 40);
    StoryCaption(s, "THE WIZARD! AND HE HAS THE POWERSTONE!", nullptr, true);
    out.push_back(Interlaced("t2.gif", s,
                             "Inside: the wizard on his stepped dais in a torch-lit hall of cold "
                             "stone, holding the glowing Powerstone in both hands below his "
                             "beard, its light on his robe; Laia and Tanky face him, warmed and "
                             "rimmed by the torches."));
  }
  {  // t3: he calls his monster.
    Scene s;
    s.share = 2;    // a full table: its glows share near colours
    Hall(s, {40});  // the wizard floats before the right pillar, where no torch burns
    Ramp magic =
        s.Get("magic", 8, {{20, 4, 30}, {40, 12, 54}, {56, 30, 63}, {63, 52, 63}, {63, 63, 63}});
    s.Glow(200, 170, 90, magic, 0.8);
    for (int r = 20; r <= 60; r += 20)
      for (int a = 0; a < 1440; ++a) {  // drawn closely enough to leave no gaps
        double an = a * 3.14159265 / 720;
        s.c.Put(static_cast<int>(std::lround(200 + r * std::cos(an))),
                static_cast<int>(std::lround(180 + r * 0.3 * std::sin(an))),
                magic.At(r == 60 ? 1.0 : 0.8));
      }
    Monster(s, 204, 182, 1.3, MonsterPose{0.35, 0, true});
    // He floats above the floor before the right pillar, the stone in his hands.
    const int wizX = 264, wizY = 52, stoneY = wizY + 42;
    Powerstone(s, wizX + 16, stoneY, 5);
    s.Glow(wizX + 16, wizY + 58, 16, magic, 0.7);  // the magic that holds him up
    DrawSprite(s.c, poses::WizardHold(), wizX, wizY, 2, true);
    Powerstone(s, wizX + 16, stoneY, 5, 0.0);
    Hand(s, wizX + 6, stoneY - 1);
    Hand(s, wizX + 23, stoneY - 1);
    Actor(s, sprites::TankyIdle(), 50, 196 - 36, 2);
    Actor(s, sprites::LaiaSwing(), 6, 198 - 52, 2);
    HeldSword(s, 36, 198 - 52 + 25, 30, 26);
    TorchLight(s, {40});
    CharacterLight(s, {44, 12, 56}, 0.14, 0.0);  // the circle's violet over everyone in the hall
    RimLight(s, 0, 100, 120, 199, 200, 175, magic.At(0.7), 1.0, 220);  // the circle's glow
    // The circle under the monster lights it from below, on both sides and in front.
    for (const auto& [lx, ly] : {std::pair{132.0, 178.0}, {268.0, 178.0}, {200.0, 199.0}})
      RimLight(s, 100, 40, 300, 199, lx, ly, magic.At(0.85), 1.0, 150);
    StoryCaption(s, "HE CALLS HIS STRONGEST MONSTER.", "THE LAST BATTLE BEGINS!", true);
    out.push_back(
        Interlaced("t3.gif", s,
                   "The wizard floats up, borne by his magic, the stone in his hands, and calls a "
                   "huge monster out of a violet magic circle that lights its hide from below; "
                   "Laia draws her sword, lit violet by the circle."));
  }
  {  // tt1: the stone falls free.
    Scene s;
    s.share = 2;  // a full table: its glows share near colours
    Hall(s);
    Ramp magic =
        s.Get("magic", 8, {{20, 4, 30}, {40, 12, 54}, {56, 30, 63}, {63, 52, 63}, {63, 63, 63}});
    for (int i = 0; i < 18; ++i)  // the last of the monster's sparkles, fading high up
      Sparkle(s, 190 + static_cast<int>((Hash01(i, 1, 3) - 0.5) * 120),
              66 + static_cast<int>(Hash01(i, 2, 3) * 40), 1 + i % 2, magic.At(0.35 + i % 3 * 0.1));
    // The wizard on his knees, head bowed, hands on the floor; a soft shadow under him.
    Actor(s, sprites::WizardKneel(), 241, 178 - 34, 2, true);
    // The Powerstone has left his hands: a trail of sparkles arcs from him, up over the
    // hall and down to Laia's raised hand, where the stone floats.
    const double x0 = 244, y0 = 150, cx = 196, cy = 52, x1 = 142, y1 = 126;
    for (int k = 0; k <= 40; ++k) {
      double t = k / 40.0;
      double x = (1 - t) * (1 - t) * x0 + 2 * (1 - t) * t * cx + t * t * x1;
      double y = (1 - t) * (1 - t) * y0 + 2 * (1 - t) * t * cy + t * t * y1;
      s.Glow(x, y, 3 + 4 * t, magic, 0.5 + 0.4 * t);
      if (k % 4 == 2) Sparkle(s, static_cast<int>(x), static_cast<int>(y), 1 + k / 14, ink::kWhite);
    }
    Powerstone(s, 142, 126, 6);
    Actor(s, sprites::TankyCheer(), 50, 196 - 36, 2);
    Actor(s, poses::LaiaRaise(), 112, 198 - 2 * poses::LaiaRaise().Height(), 2);
    TorchLight(s);
    RimLight(s, 90, 120, 180, 199, 142, 126, s.ramps.at("powerstone-halo").At(1), 1.0, 70);
    StoryCaption(s, "THE MONSTER IS GONE AND THE WIZARD", "LETS GO OF THE POWERSTONE!", true);
    out.push_back(Interlaced("tt1.gif", s,
                             "After the battle: the monster's last sparkles fade, the beaten "
                             "wizard kneels with bowed head, eyes shut and hands on the floor, "
                             "and a trail of sparkles carries the Powerstone from him down to "
                             "Laia's raised fist."));
  }
  {  // tt2: back on its tower.
    Scene s;
    s.share = 2;  // a full table: its glows share near colours
    Ramp sky = s.Sky({{6, 8, 30}, {14, 20, 44}, {30, 34, 54}, {50, 48, 58}, {63, 58, 50}});
    s.c.VerticalRamp(0, 200, sky.first, sky.count);
    Hills(s, 128, 10, 60, 72, "far-hills", {{10, 18, 30}, {18, 28, 36}, {26, 36, 42}});
    Hills(s, 146, 8, 40, 75, "mid-hills", {{10, 26, 10}, {18, 38, 12}, {30, 48, 18}});
    Meadow(s, 162);
    Ramp ray = s.Get("ray", 4, {{50, 40, 56}, {60, 52, 63}, {63, 63, 63}});
    for (int y = 0; y < 200; ++y)  // light pours out over the land
      for (int x = 0; x < 320; ++x) {
        double a = std::atan2(y - 44.0, x - 160.0);
        double beam = std::pow(std::abs(std::cos(a * 5)), 14);
        double d = std::hypot(x - 160.0, y - 44.0);
        if (d > 14) s.Light(x, y, ray.At(1), beam * 0.7 * std::max(0.0, 1 - d / 260));
      }
    // Short enough that its lowest window stays clear of the caption.
    Tower(s, 160, 200, 60, 124, TowerKind::Stone, true, true);
    // A pedestal of stone on the tower's top, the stone resting on it.
    {
      const Ramp stone = s.ramps.at("stone");
      for (int y = 63; y <= 68; ++y)
        for (int x = 153; x <= 167; ++x) {
          const double u = (x - 160) / 7.0;
          const bool cap = y <= 64, foot = y >= 67;
          if (!cap && !foot && std::abs(u) > 0.7) continue;
          s.c.RampPut(x, y, stone.first, stone.count, (cap ? 0.9 : 0.7) - 0.35 * u);
        }
    }
    Powerstone(s, 160, 56, 6, 0.0);
    Actor(s, sprites::LaiaCheer(), 174, 68 - 28, 1);
    Actor(s, sprites::TankyCheer(), 124, 68 - 18, 1);
    RimLight(s, 110, 26, 200, 76, 160, 54, s.ramps.at("powerstone").At(0.9), 1.0, 50);
    StoryCaption(s, "THE POWERSTONE SHINES ON ITS TOWER AGAIN!", nullptr);
    out.push_back(Interlaced("tt2.gif", s,
                             "Laia and Tanky on top of the old tower: the Powerstone is back "
                             "on its pedestal and its light pours out over the hills and "
                             "rims the two of them."));
  }
  {  // tt3: peace again.
    Scene s;
    s.share = 2;  // a full table: its glows share near colours
    Ramp sky = s.Sky(DaySky());
    s.c.VerticalRamp(0, 130, sky.first, sky.count);
    Sun(s, 50, 62, 12);
    Cloud(s, 170, 66, 56, "cloud", {{40, 46, 56}, {54, 58, 62}, {63, 63, 63}});
    Hills(s, 100, 14, 70, 21, "far-hills", {{20, 34, 44}, {28, 42, 48}, {36, 48, 52}});
    Hills(s, 122, 12, 50, 22, "mid-hills", {{10, 28, 10}, {18, 38, 12}, {30, 48, 18}});
    Tower(s, 280, 140, 26, 62, TowerKind::Stone, true, true);  // its stone clear of the caption
    Meadow(s, 138);
    House(s, 20, 150, 40, 22, false);
    Tree(s, 230, 156, 26);
    Actor(s, poses::VillagerCheer(), 86, 190 - 52, 2, true);
    Actor(s, poses::OldManCheer(), 128, 190 - 48, 2, true);
    Actor(s, sprites::LaiaCheer(), 196, 190 - 56, 2);
    Actor(s, sprites::TankyCheer(), 240, 190 - 36, 2);
    StoryCaption(s, "THE MONSTERS ARE GONE.", "PEACE HAS COME BACK TO OUR WORLD!", true);
    out.push_back(Interlaced("tt3.gif", s,
                             "The sunny valley again: the villager and the old man cheer with "
                             "Laia and Tanky; the Powerstone shines on its tower."));
  }
  {  // tt4: the end, under a rainbow in entries 16..31 for the closing circles.
    Scene s;
    // Entries 16..31: a glow that runs from deep violet through rose and orange to warm
    // white and back, closing on itself, so the circles that cycle through it ripple
    // smoothly like light on water. The evening sky is its first half.
    const std::vector<Rgb6> glow = {{10, 3, 24},  {30, 8, 40},  {52, 16, 42},
                                    {63, 30, 34}, {63, 46, 22}, {63, 60, 42}};
    Palette half;
    half.Stops(0, 9, glow);
    for (int i = 0; i < 16; ++i)
      s.pal.Set(16 + i, half.entry[static_cast<std::size_t>(i <= 8 ? i : 16 - i)]);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) s.c.RampPut(x, y, 16, 9, y / 160.0);
    Ramp rainbow = s.Get("rainbow", 7,
                         {{56, 8, 12},
                          {63, 34, 6},
                          {63, 58, 12},
                          {20, 52, 16},
                          {12, 40, 60},
                          {26, 14, 52},
                          {44, 14, 56}});
    for (int y = 0; y < 200; ++y)  // the rainbow arc
      for (int x = 0; x < 320; ++x) {
        double d = std::hypot(x - 160.0, (y - 190.0) * 1.1);
        if (d >= 124 && d < 152) s.Light(x, y, rainbow.At((152 - d) / 28.0), 0.7);
      }
    TimeOfDay(s, {60, 30, 40}, 0.2, 0.16);  // sunset, on the characters and the rainbow
    // The sun, the hills and the gold drawn after in their own evening colours: a lamp and
    // what its glow mixes with keep their brightness.
    Sun(s, 232, 150, 18);  // low on the right, clear of the two
    Hills(s, 150, 10, 60, 73, "far-hills", {{14, 7, 20}, {24, 11, 26}, {36, 17, 30}});
    // The green hill they stand on, its crest warm in the last light from the right.
    Ramp grass = s.Get("hill-grass", 8,
                       {{4, 8, 10}, {10, 18, 14}, {20, 30, 16}, {40, 40, 20}, {58, 44, 24}});
    for (int y = 160; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const double u = (x - 150) / 200.0, v = (y - 244) / 60.0;
        const double d = u * u + v * v;
        if (d >= 1) continue;
        const double edge = 1 - d;  // 0 at the crest line
        double tone =
            0.62 - 0.9 * edge + 0.25 * u + (ValueNoise(x / 6.0, y / 3.0, 91) - 0.5) * 0.18;
        if (edge < 0.035) tone = 0.85 + 0.15 * u;  // the lit crest
        s.c.RampPut(x, y, grass.first, grass.count, tone);
      }
    Actor(s, sprites::TankyCheer(), 110, 186 - 36, 2);
    Actor(s, sprites::LaiaCheer(), 156, 186 - 56, 2);
    Ramp gold = s.Get("title-gold", 8, {{40, 16, 2}, {60, 34, 6}, {63, 52, 18}, {63, 63, 48}});
    DrawRampCaption(s.c, "THE END", (kWidth - CaptionWidth("THE END", 5)) / 2, 24, gold.first,
                    gold.count, SpriteInk('k'), 5);
    Picture p = Interlaced("tt4.gif", s,
                           "The end: Laia and Tanky on a green hill at sunset under a rainbow, THE "
                           "END in gold. Entries 16-31 hold the evening glow, violet to warm "
                           "white and back, that the closing circles ripple through.");
    p.comment = "The end. Thanks for playing Laia and Tanky.";
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace laia::picgen
