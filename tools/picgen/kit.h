// The pieces the scenes are built from: a picture being drawn with its colours, and the
// trees, houses, towers, ground, water, text panels and creatures of the world.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "art.h"

namespace laia::picgen {

struct Ramp {
  int first = 0, count = 1;
  int At(double pos) const;  // the nearest entry at 0..1
};

// A picture in the making: its canvas and its colours. Scene ramps are handed out from
// entry 96 upward and kept by name, so a piece drawn twice shares its colours.
struct Scene {
  Canvas c;
  Palette pal;
  int next = ink::kFirstScene;
  std::map<std::string, Ramp> ramps;

  Scene();
  Ramp Get(const std::string& name, int count, const std::vector<Rgb6>& stops);
  // A ramp that gives light (a flame, a lit window, the sun): the time of day leaves it as
  // bright as it is.
  Ramp Lamp(const std::string& name, int count, const std::vector<Rgb6>& stops);
  std::set<std::string> lamps;
  // The sky ramp lives in entries 16..31.
  Ramp Sky(const std::vector<Rgb6>& stops);
  // Lays `colour` over what is there with a dithered share `t` (0 keeps, 1 covers).
  void Blend(int x, int y, int colour, double t);
  // A round glow of a ramp (centre bright) laid over the picture. The glow fades into what
  // lies under it in sixteen steps of colours mixed for it (the nearest colour there is once
  // the table is full), so a halo is smooth
  // instead of a pattern of dots, and climbs its ramp to the core without a hard edge.
  void Glow(double cx, double cy, double radius, const Ramp& ramp, double strength = 1.0);
  // Lays `colour` over what is there by a share `t`, in a mixed colour where the table has
  // room (see Mix), in the nearest colour there is where it has none.
  void Light(int x, int y, int colour, double t);
  // The same with the share in sixteenths, whatever the picture's steps.
  void LightSixteenths(int x, int y, int colour, int sixteenths);
  // The entry for `level` eighths of colour `over` laid on colour `under`, claimed on first
  // use; -1 when the table is full. `reserve` entries are kept free for ramps drawn later.
  int Mix(int under, int over, int level, int reserve = 48);
  // The same in sixteenths, for the finer glows of a picture that shares its colours.
  int MixFine(int under, int over, int sixteenths, int reserve = 48);
  // Keyed by the two colours and the share in sixteenths.
  std::map<std::tuple<int, int, int>, int> mixes;
  // The entries claimed for a mix of their own, and the mix each holds.
  std::map<int, std::tuple<int, int, int>> ownMixes;
  // A picture whose table is nearly full shares its mixed colours: a mix within `share`
  // steps (of 63) of a scene colour already there uses that entry instead of a new one, its
  // glows fade in sixteenths, and once the table is full a mix takes the nearest scene colour
  // rather than a dot pattern. 0 keeps every mix in an entry of its own.
  int share = 0;
  // At most this many entries are kept free for the ramps drawn after a mix.
  int keep = 48;
  // The sky or scene entry (16..31, 96 up, lamps too) nearest to `colour`.
  int Closest(Rgb6 colour) const;
  // The scene entry (96 up, not a lamp's) nearest to `colour`, and how many steps off it is.
  std::pair<int, int> Nearest(Rgb6 colour) const;
};

// Sky gradients for the times of day.
std::vector<Rgb6> DaySky();
std::vector<Rgb6> DuskSky();
std::vector<Rgb6> NightSky();
std::vector<Rgb6> StormSky();

void Hills(Scene& s, int y, int amplitude, double scale, unsigned seed, const std::string& name,
           const std::vector<Rgb6>& stops, int bottom = kHeight - 1);
// Grass from row y down, with tufts; `dark` for night.
void Meadow(Scene& s, int y, bool dark = false, int bottom = kHeight - 1);
void Tree(Scene& s, int x, int base, double size, bool dark = false);
void House(Scene& s, int x, int base, int w, int h, bool lit);
enum class TowerKind { Stone, Dark };
// A round tower: centre x, foot at `base`; `beacon` draws the Powerstone on its top.
// `roof` is the height of the pointed roof as a share of the width; 0 leaves it flat.
void Tower(Scene& s, int cx, int base, int w, int h, TowerKind kind, bool beacon, bool windowsLit,
           double roof = 1.3);
void Water(Scene& s, int y0, int y1, bool night = false);
void Moon(Scene& s, int cx, int cy, int r);
void Sun(Scene& s, int cx, int cy, int r);
void Cloud(Scene& s, double cx, double cy, double w, const std::string& ramp,
           const std::vector<Rgb6>& stops);

// The calm dark band at the top of a conversation picture (rows 0..47 and its rim).
void TalkBand(Scene& s);
// The calm dark panel of the battle screen and its rim. The turn screen prints its rows 1 to
// 11, the command line on row 12 and a refusal or the drink's line on row 13, the longest of
// them "You have no uses left for this attack." in 38 columns: the panel holds those cells.
inline constexpr int kBattlePanelColumns = 38;
inline constexpr int kBattlePanelRows = 13;
void BattlePanel(Scene& s);

// The monster of the battles, a horned beast facing left, feet at `base`.
struct MonsterPose {
  double raise = 0;  // 0 arms down .. 1 claws raised
  double hurt = 0;   // 0 .. 1, pale flash
  bool eyesBright = false;
  double stride = 0;  // 0 standing .. 1 mid-stride, the near foot forward
};
void Monster(Scene& s, int cx, int base, double scale, const MonsterPose& pose = {});

// The Powerstone: a glowing gem.
void Powerstone(Scene& s, int cx, int cy, int r, double glow = 1.0);
// A bolt of lightning from (x, y) down to row yEnd: a white core inside a pale glow,
// `width` pixels to each side, with two thinner forks (at depth 0).
void Bolt(Scene& s, const Ramp& glow, double x, double y, double yEnd, double drift, int width,
          unsigned seed, int depth = 0);
// Fire and smoke. FlameRamp is the fire's lamp ramp, dark red to white in twelve steps;
// SmokeRamp a sooty grey in eight (a scene may pass a ramp of its own to either).
Ramp FlameRamp(Scene& s);
Ramp SmokeRamp(Scene& s);
// A tongue of fire standing on (x, base), `w` wide and `h` tall, swaying and ragged towards
// its tip by `seed` and `phase` (step the phase from frame to frame to make it flicker),
// shaded along `ramp` from its rim to a white core low in its middle, one entry a step.
void Flame(Scene& s, const Ramp& ramp, double x, double base, double w, double h, unsigned seed,
           double phase = 0);
// A column of smoke rising from (x, y) up `h` rows, `w` wide at its foot and widening as it
// climbs, drifting `drift` pixels aside at the top: rolling billows lit from the upper right
// along `ramp` (dark to light), thinning out at the top.
void Smoke(Scene& s, const Ramp& ramp, double x, double y, double w, double h, double drift,
           unsigned seed);
// A four-pointed sparkle.
void Sparkle(Scene& s, int x, int y, int size, int colour);
// Laia's sword with its grip at (hx, hy), pointing at `angle` degrees (0 = right, 90 = up):
// a blade three pixels across with a white core and an outline, a gold cross-guard and a
// grip with a pommel behind the hand.
void Sword(Scene& s, int hx, int hy, double angle, int length);
// The sword in a hand of a character drawn twice size: the grip at (hx, hy) with the fist
// (see Hand) closed round it.
void HeldSword(Scene& s, int hx, int hy, double angle, int length);

// The light of the time of day over a finished scene: the characters' colours and every
// scene colour claimed so far (entries 96 up; not the sky, nor the lamps) dimmed by `dim` and
// moved towards `tint` by `share`, so people and grass stand in the same light. Colours
// claimed after it (captions) keep their own.
void TimeOfDay(Scene& s, Rgb6 tint, double share, double dim);
// The same light on the characters alone, for scenes drawn in the colours of their hour
// already (the night pictures): Laia and Tanky stand in the moonlight, not at noon.
void CharacterLight(Scene& s, Rgb6 tint, double share, double dim);
inline void Moonlight(Scene& s) {
  CharacterLight(s, {8, 12, 30}, 0.24, 0.3);
}
// Night over a scene of day-coloured houses and stone: all of it, characters too.
inline void Night(Scene& s) {
  TimeOfDay(s, {8, 12, 30}, 0.24, 0.3);
}
// A light at (lx, ly) catching the characters (and the monster) inside a rectangle: their outline
// and the two pixels of their colours inside it on the side that faces it take on `colour`, by
// `strength` (0..1) at the light and less further off (`reach` pixels away nothing is left).
void RimLight(Scene& s, int x0, int y0, int x1, int y1, double lx, double ly, int colour,
              double strength, double reach);
// A light's colour laid softly over whatever lies round it (walls, floor, people), in mixed
// colours only, up to `strength` eighths at the centre; when the table has no room for all
// of its colours it is left out rather than dithered or cut short.
void LightPool(Scene& s, double cx, double cy, double radius, int colour, double strength);
// Things in a graded picture drawn in the characters' colours that give light themselves
// (the diamond in Laia's hand): inside the rectangle they keep their own colours, in entries
// of their own.
void KeepLit(Scene& s, int x0, int y0, int x1, int y1);
inline void LateAfternoon(Scene& s) {
  TimeOfDay(s, {63, 40, 18}, 0.12, 0.06);
}

// A soft shadow on the ground under someone standing there: the ground's own colours two
// steps darker inside a flat ellipse from x0 to x1 at row `ground` (colours of no ramp stay).
void GroundShadow(Scene& s, int x0, int x1, int ground);
// A character standing on the ground: its shadow, then the sprite (as DrawSprite).
void Actor(Scene& s, const Sprite& sprite, int x, int y, int scale = 1, bool flip = false);

// A hand of a character drawn twice size, 4 x 4 pixels with its top left at (x, y), laid
// over what it holds so the thing sits in the hand.
void Hand(Scene& s, int x, int y);

// Laia at (x, y) top left of her 1x grid, Tanky beside her to the left.
void Heroes(Scene& s, int laiaX, int tankyX, int base, int scale = 1);

// The village street and the lake shore, without people.
void VillageBackdrop(Scene& s);
void LakeBackdrop(Scene& s);

// A dark band across the foot (or the top) of the picture with one or two caption lines.
void StoryCaption(Scene& s, const char* line1, const char* line2, bool atTop = false);

// The whole canvas as a one-frame picture with the scene's colours as its global table, or
// as the frame's local table when `local`.
Picture StillPicture(const std::string& name, const Scene& s, bool interlaced, bool local,
                     const std::string& story);

}  // namespace laia::picgen
