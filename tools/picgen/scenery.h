// The pieces only the places, the trades and the finale need: the lake's pier, the poses of
// the people handing things over, rain, a ribbon tied in a bow, and the like.
#pragma once

#include "kit.h"

namespace laia::picgen {

// The lake shore: the sand runs out to the water along a slanting line, and the pier's deck
// stands on posts in the water. Its deck's top is seen from a little above.
inline constexpr int kPierLeft = 108, kPierRight = 304;  // the deck's ends
inline constexpr int kPierBack = 143, kPierFront = 156;  // the deck's top, far and near edge
inline constexpr int kPierStand = 153;  // where someone standing on the deck has his feet
// The sun over the lake, laid on after the hour's light (LateAfternoon).
void LakeSun(Scene& s);
// The first column of water on a row of the shore (sand to its left).
int ShoreX(int y);

// People's poses drawn only here, from the same colour letters as their other grids.
namespace poses {
const Sprite& OldManOffer();    // one arm stretched out before him, the hand closed
const Sprite& OldManCheer();    // both arms up
const Sprite& VillagerCheer();  // both arms up
const Sprite& LaiaCarry();      // both forearms forward at her waist, to carry something
const Sprite& WizardHold();     // both hands together before him, below the beard
const Sprite& VillagerTend();   // the front arm reaching forward at his waist, to turn a spit
const Sprite& LaiaHug();        // both arms down before her, bent in to hold something at her waist
const Sprite& Fist();           // a closed hand, 2 x 2 cells, drawn over what it holds
const Sprite& LaiaRaise();      // one arm held straight up, the hand closed round something
const Sprite& VillagerFed();    // after his meal: eyes shut, laughing, a hand on a round belly
// The big fish of the trades: long and slim, silver with a bright streak, a dark back,
// fins and a forked tail, head to the left (one grid for every picture it is in).
const Sprite& LongFish();
// A small red heart with a cleft and an outline, drawn at the people's size.
const Sprite& Heart();
}  // namespace poses

// The grid turned by `degrees` (counter-clockwise), mirrored first when `flip`.
Sprite Turned(const Sprite& sprite, double degrees, bool flip = false);
// The grid sheared so its right end climbs: each column `slope` cells higher than the one on
// its left (mirrored first when `flip`). Rows stay whole, so the outline stays clean.
Sprite Sheared(const Sprite& sprite, double slope, bool flip = false);
// A sprite turned by `degrees` (counter-clockwise) about its centre, which lands at (cx, cy),
// `scale` pixels a cell, with the dark outline of DrawSprite round its silhouette.
void DrawTurned(Canvas& c, const Sprite& sprite, double cx, double cy, int scale, double degrees,
                bool flip = false);

// A jagged bolt of lightning from (x, y) down to row `yEnd`: a solid white core `core` pixels
// to each side, a pale body round it and a glow laid over the sky in mixed colours; `forks`
// thinner branches split off it. Returns where it strikes.
std::pair<int, int> JaggedBolt(Scene& s, const Ramp& body, double x, double y, double yEnd,
                               double drift, unsigned seed, double core = 1.0, int forks = 2,
                               double glowReach = 9);

// The battlements of a roofed tower drawn by Tower (centre cx, body `w` wide, its body's top
// at `top`), laid again in front of the foot of its roof so they show round it.
void Battlements(Scene& s, int cx, int top, int w, const Ramp& stone);

// Slanting rain: streaks two pixels long a step, kept off the pixels `keep` refuses.
void Rain(Scene& s, int count, unsigned seed, int x0, int y0, int x1, int y1, int colourDim,
          int colourBright, bool (*keep)(const Scene&, int, int) = nullptr);

}  // namespace laia::picgen
