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
// The first column of water on a row of the shore (sand to its left).
int ShoreX(int y);

// People's poses drawn only here, from the same colour letters as their other grids.
namespace poses {
const Sprite& OldManOffer();    // one arm stretched out before him, the hand closed
const Sprite& OldManCheer();    // both arms up
const Sprite& VillagerCheer();  // both arms up
const Sprite& LaiaCarry();      // both forearms forward at her waist, to carry something
const Sprite& WizardHold();     // both hands together before him, below the beard
}  // namespace poses

// The grid turned by `degrees` (counter-clockwise), mirrored first when `flip`.
Sprite Turned(const Sprite& sprite, double degrees, bool flip = false);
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

// Slanting rain: streaks two pixels long a step, kept off the pixels `keep` refuses.
void Rain(Scene& s, int count, unsigned seed, int x0, int y0, int x1, int y1, int colourDim,
          int colourBright, bool (*keep)(const Scene&, int, int) = nullptr);

}  // namespace laia::picgen
