// The pieces only the places, the trades and the finale need (see scenery.h).
#include "scenery.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace laia::picgen {

// Builds extra figures and paints effects for the pictures. The functions in poses make letter
// grids, either by patching a copy of a shared one from sprites or by writing out a new one; each
// is built at its first call and then returned by reference. Turned and Sheared derive further
// grids from a sprite, and DrawTurned paints a turned one through DrawSprite. The bolt,
// battlements and rain go straight onto the scene's canvas, over what was painted before. ShoreX
// moves the shore three columns right for every two rows down: row 146 gives 132, row 150 gives
// 138.
int ShoreX(int y) {
  // The water's edge slants from the middle of the far shore to the lower right.
  return 132 + static_cast<int>(std::lround((y - 146) * 1.5));
}

namespace poses {
namespace {

const Sprite& Keep(std::vector<std::string> rows) {
  // The sprites sit behind pointers because the vector moves its elements when it grows;
  // references already handed out would dangle if it held the sprites themselves.
  static std::vector<std::unique_ptr<Sprite>> kept;
  std::size_t w = 0;
  for (const auto& r : rows) w = std::max(w, r.size());
  // Short rows are filled with clear cells on the right, since drawing and turning index every row
  // up to the sprite's width.
  for (auto& r : rows) r.resize(w, '.');
  kept.push_back(std::make_unique<Sprite>(Sprite{std::move(rows)}));
  return *kept.back();
}

// A grid widened by `left` and `right` clear columns.
std::vector<std::string> Pad(const Sprite& s, int left, int right) {
  // Works on a new vector, so the shared grid stays as it is. Left padding shifts the columns:
  // with a `left` of 1, column 14 of the source is patched at column 15.
  std::vector<std::string> rows;
  for (const auto& r : s.rows)
    rows.push_back(std::string(static_cast<std::size_t>(left), '.') + r +
                   std::string(static_cast<std::size_t>(right), '.'));
  return rows;
}

// A space in `cells` keeps the cell beneath, while a dot clears it. Nothing is checked or widened:
// the row must exist and `col` plus the length of `cells` must fit in it.
void Set(std::vector<std::string>& rows, int row, int col, const std::string& cells) {
  auto& r = rows[static_cast<std::size_t>(row)];
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (cells[i] != ' ') r[static_cast<std::size_t>(col) + i] = cells[i];
}

}  // namespace

const Sprite& OldManOffer() {
  static const Sprite& s = []() -> const Sprite& {
    // Eight more columns make the grid 24 wide, just enough for the hand that ends at column 23.
    auto rows = Pad(sprites::OldMan(), 0, 8);
    // The front arm leaves the side and reaches forward from the shoulder at his waist.
    Set(rows, 13, 14, "lllllllll");
    Set(rows, 14, 13, "lllllllll");
    Set(rows, 15, 13, "LLLLLLLLLL");
    Set(rows, 14, 22, "ss");
    Set(rows, 15, 23, "S");
    return Keep(rows);
  }();
  return s;
}

const Sprite& OldManCheer() {
  static const Sprite& s = []() -> const Sprite& {
    auto rows = Pad(sprites::OldMan(), 1, 1);
    // Both sleeves rise from the shoulders beside his head; the hands at the top.
    for (int r = 13; r <= 15; ++r) {
      // Columns 2 and 15 held the lowered hands in rows 14 and 15; sleeve cells replace them, or
      // he would show four hands.
      Set(rows, r, 2, "l");
      Set(rows, r, 15, "L");
    }
    Set(rows, 10, 1, "lll");
    Set(rows, 10, 14, "LLL");
    Set(rows, 9, 1, "ll");
    Set(rows, 9, 16, "Ll");
    for (int r = 4; r <= 8; ++r) {
      Set(rows, r, 0, "lL");
      Set(rows, r, 16, "Ll");
    }
    Set(rows, 2, 0, "ss");
    Set(rows, 2, 16, "ss");
    Set(rows, 3, 0, "sS");
    Set(rows, 3, 16, "Ss");
    // An open, laughing mouth in the beard.
    Set(rows, 7, 8, "RR");
    return Keep(rows);
  }();
  return s;
}

const Sprite& VillagerCheer() {
  static const Sprite& s = []() -> const Sprite& {
    auto rows = Pad(sprites::Villager(), 1, 1);
    // The arms leave his sides...
    for (int r = 14; r <= 19; ++r) {
      // Rows 14 to 17 held the sleeves, rows 18 and 19 the hands. Their columns 2-3 and 12-13 in
      // Villager are 3-4 and 13-14 here because of the padding.
      Set(rows, r, 3, "..");
      Set(rows, r, 13, "..");
    }
    Set(rows, 13, 3, ".o");
    Set(rows, 13, 13, "o.");
    // ...and rise beside his hat.
    Set(rows, 12, 2, "oo");
    Set(rows, 12, 14, "oo");
    Set(rows, 11, 1, "oo");
    Set(rows, 11, 15, "oo");
    for (int r = 5; r <= 10; ++r) {
      Set(rows, r, 0, "oO");
      Set(rows, r, 16, "Oo");
    }
    Set(rows, 3, 0, "ss");
    Set(rows, 3, 16, "ss");
    Set(rows, 4, 0, "sS");
    Set(rows, 4, 16, "Ss");
    // A wide laugh under the moustache.
    Set(rows, 9, 5, "SsrrrrsS");
    return Keep(rows);
  }();
  return s;
}

const Sprite& LaiaCarry() {
  static const Sprite& s = []() -> const Sprite& {
    // The patches also wipe out the hands of the standing pose, one at columns 11-12 of row 13,
    // the other at column 3 of row 15.
    auto rows = Pad(sprites::LaiaStand(), 0, 2);
    // Both forearms come forward at her waist, under what she carries.
    Set(rows, 13, 3, "tTtuuttt....");
    Set(rows, 15, 3, "TTtttttt....");
    Set(rows, 16, 3, "TTttttttttss");
    Set(rows, 17, 3, ".Tttttttttss");
    return Keep(rows);
  }();
  return s;
}

const Sprite& WizardHold() {
  static const Sprite& s = []() -> const Sprite& {
    // His hat, face and beard as always; below them the sleeves come together before him
    // to hold the stone, and his robe falls long to the dais.
    auto rows = sprites::Wizard().rows;
    // Keeps rows 0 to 15 and drops the rest, which begins with his lowered hands. Eleven new rows
    // make 27 against Wizard's 22, so at the same y his hem lands five cells lower.
    rows.resize(16);
    for (const char* r : {".PpppppaapppppP.",  //
                          ".pPpppppppppPPP.",  //
                          "..ppPppppppPPP..",  //
                          "..pppP....PPpp..",  //
                          "..PppppyppppPP..",  //
                          "..PPpppppppPPP..",  //
                          "..PPpppppppPPP..",  //
                          "..PPpppypppPPP..",  //
                          ".PPPppppppppPPP.",  //
                          ".PPPPppppppPPPP.",  //
                          "PPPPPPPPPPPPPPPP"})
      rows.emplace_back(r);
    return Keep(rows);
  }();
  return s;
}

const Sprite& VillagerTend() {
  static const Sprite& s = []() -> const Sprite& {
    auto rows = Pad(sprites::Villager(), 0, 6);
    // The front arm (the grid's right) leaves his side and reaches forward at his waist.
    for (int r = 14; r <= 19; ++r) Set(rows, r, 12, "..");
    Set(rows, 14, 12, "oooooo");
    Set(rows, 15, 12, "OOOOOO");
    Set(rows, 14, 18, "ss");
    Set(rows, 15, 18, "sS");
    Set(rows, 14, 11, "o");
    Set(rows, 15, 11, "o");
    return Keep(rows);
  }();
  return s;
}

const Sprite& LaiaHug() {
  static const Sprite& s = []() -> const Sprite& {
    // The patches paint over both hands of the standing pose, so this grid shows none until Fist
    // is drawn on top.
    auto rows = sprites::LaiaStand().rows;
    // Both arms run down her front to her waist, where the hands come together under what
    // she carries (drawn over it, see Fist).
    Set(rows, 13, 3, "tTtuutttt...");
    Set(rows, 14, 3, "tTttutttt...");
    Set(rows, 15, 3, "tTttttttt...");
    return Keep(rows);
  }();
  return s;
}

const Sprite& Fist() {
  static const Sprite& s = Keep({"ss", "sS"});
  return s;
}

const Sprite& LaiaRaise() {
  static const Sprite& s = []() -> const Sprite& {
    const auto& stand = sprites::LaiaStand().rows;
    // Three rows on top for the hand push each row of LaiaStand down by three. To keep her feet
    // level with the standing pose, this one must be placed three cells higher.
    std::vector<std::string> rows = {"..............ss", "..............sS", "..............uT"};
    // Her arm goes up straight from the shoulder beside her head, a full sleeve wide.
    for (int i = 0; i < 11; ++i) rows.push_back(stand[static_cast<std::size_t>(i)] + "tT");
    // Stands in for row 11 of LaiaStand, carrying the shoulder across to the raised arm; the loop
    // below therefore resumes at 12.
    rows.emplace_back("....ttuutttttttT");
    for (std::size_t i = 12; i < stand.size(); ++i) rows.push_back(stand[i] + "..");
    Set(rows, 16, 11, "..");  // that hand no longer rests at her side
    return Keep(rows);
  }();
  return s;
}

const Sprite& VillagerFed() {
  // Has the 16 columns and 26 rows of Villager, so one can replace the other at the same position
  // without his feet moving.
  static const Sprite& s = Keep({
      ".....NNNNNN.....",  //
      "....NnnnnnnN....",  //
      "....NnnnnnnN....",  //
      "....NNNNNNNN....",  //
      ".NNNNnnnnnnNNNN.",  //
      "....SeSssSeS....",  //
      "....esessese....",  //
      "....sssSSsss....",  //
      "....sBBBBBBs....",  //
      "....SsRssRsS....",  //
      ".....SsRRsS.....",  //
      "......SssS......",  //
      "...oonnoonnoo...",  //
      "..ooonnoonnooo..",  //
      "..oOoonooonooOo.",  //
      ".oOonoooooooonOo",  //
      ".oOnooooooooonOo",  //
      ".oOnoooossOOOOo.",  //
      "..oOnoooooooonn.",  //
      "..ss.nnbybbnn...",  //
      "..SS.BBBBBBB....",  //
      ".....BBB.BBB....",  //
      ".....BBB.BBB....",  //
      ".....BBB.BBB....",  //
      ".....ddd.ddd....",  //
      "....dddd.dddd...",  //
  });
  return s;
}

const Sprite& LongFish() {
  static const Sprite& s = Keep({
      "......FFF...........",  //
      "...FFFMMMFFFF.....FF",  //
      ".FFfffffffffFFF..FMF",  //
      "FfefwwwwwwffffFFFMF.",  //
      "FfffffffffffffFFFMF.",  //
      ".FaaaaaaaaaaaFF..FMF",  //
      "..FFaaaaaaaFFF....FF",  //
      ".....FMMF...........",  //
  });
  return s;
}

const Sprite& Heart() {
  static const Sprite& s = Keep({
      ".RR.RR.",  //
      "RrwRrrR",  //
      "RwrrrrR",  //
      ".RrrrR.",  //
      "..RrR..",  //
      "...R...",  //
  });
  return s;
}

}  // namespace poses

Sprite Turned(const Sprite& sprite, double degrees, bool flip) {
  // Turned cell by cell, so the turned grid is drawn at the same pixel size as the people.
  const double a = degrees * 3.14159265358979 / 180.0, ca = std::cos(a), sa = std::sin(a);
  const double w = sprite.Width(), h = sprite.Height();
  // The diagonal plus one holds the sprite at every angle, so the size never depends on the angle:
  // LongFish, 20 by 8, has a diagonal of 21.5 and gets 23 by 23 cells.
  const int n = static_cast<int>(std::ceil(std::hypot(w, h))) + 1;
  Sprite out;
  for (int y = 0; y < n; ++y) {
    std::string row;
    for (int x = 0; x < n; ++x) {
      const double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0;
      // Works backwards: each target cell's centre is rotated into the source and takes the letter
      // found there, which leaves no holes. At 90 degrees the cell right of the centre reads the
      // one below it, a counter-clockwise turn.
      const double gx = dx * ca - dy * sa + w / 2, gy = dx * sa + dy * ca + h / 2;
      char cell = '.';
      // Tested before the cast, which rounds toward zero and would pull -0.5 into column 0.
      if (gx >= 0 && gy >= 0 && gx < w && gy < h) {
        int col = static_cast<int>(gx);
        if (flip) col = sprite.Width() - 1 - col;
        cell = sprite.rows[static_cast<std::size_t>(gy)][static_cast<std::size_t>(col)];
      }
      row.push_back(cell);
    }
    out.rows.push_back(row);
  }
  return out;
}

Sprite Sheared(const Sprite& sprite, double slope, bool flip) {
  const int w = sprite.Width(), h = sprite.Height();
  // `slope` must not be negative, or the offsets would fall outside the grid. LongFish at 0.25 has
  // 19 * 0.25 = 4.75, rounded to 5, so the result is 13 rows high.
  const int rise = static_cast<int>(std::lround((w - 1) * slope));
  Sprite out;
  out.rows.assign(static_cast<std::size_t>(h + rise),
                  std::string(static_cast<std::size_t>(w), '.'));
  for (int c = 0; c < w; ++c) {
    const int from = flip ? w - 1 - c : c;
    // Columns move by whole cells: in that example column 0 goes down 5, column 10 goes down 2 and
    // column 19 stays at the top.
    const int offset = rise - static_cast<int>(std::lround(c * slope));
    for (int r = 0; r < h; ++r) {
      const char cell = sprite.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(from)];
      if (cell != '.')
        out.rows[static_cast<std::size_t>(r + offset)][static_cast<std::size_t>(c)] = cell;
    }
  }
  return out;
}

void DrawTurned(Canvas& c, const Sprite& sprite, double cx, double cy, int scale, double degrees,
                bool flip) {
  // The flip is already in the turned grid; handing it to DrawSprite as well would mirror the
  // picture again.
  const Sprite turned = Turned(sprite, degrees, flip);
  const int size = turned.Width() * scale;
  DrawSprite(c, turned, static_cast<int>(std::lround(cx - size / 2.0)),
             static_cast<int>(std::lround(cy - size / 2.0)), scale);
}

namespace {

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  const double len2 = vx * vx + vy * vy;
  // `t` is the nearest point's place along the segment, held to its ends: for (0,0) to (10,0), the
  // point (13,4) gives 1.3, clamped to 1, and a distance of 5. A segment of no length measures to
  // its start.
  double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

struct Stroke {
  std::vector<std::pair<double, double>> points;
  double core;
};

}  // namespace

std::pair<int, int> JaggedBolt(Scene& s, const Ramp& body, double x, double y, double yEnd,
                               double drift, unsigned seed, double core, int forks,
                               double glowReach) {
  // The path: short runs that kink sharply from side to side, as lightning does.
  std::vector<Stroke> strokes;
  Stroke main{{{x, y}}, core};
  int step = 0;
  while (y < yEnd) {
    const double side = (step % 2 == 0 ? 1 : -1) * (2 + Hash01(step, 1, seed) * 5);
    x += side + drift * 3;
    // The clamp puts the last point exactly on yEnd, which ends the loop and fixes the strike
    // point returned below.
    y = std::min(yEnd, y + 3 + Hash01(step, 2, seed) * 5);
    main.points.push_back({x, y});
    ++step;
  }
  strokes.push_back(main);
  for (int f = 0; f < forks; ++f) {
    // The divisor exceeds every f + 1, so the index stays inside the path: ten points and two
    // forks give 2 and 5.
    const std::size_t from = main.points.size() * (f + 1) / (forks + 2);
    auto [fx, fy] = main.points[from];
    Stroke fork{{{fx, fy}}, core * 0.45};
    const double dir = f % 2 == 0 ? 1.0 : -1.0;
    for (int k = 0; k < 5; ++k) {
      fx += dir * (3 + Hash01(k, 3, seed + f) * 4) + (k % 2 ? -1.5 : 1.5);
      fy += 3 + Hash01(k, 4, seed + f) * 3;
      fork.points.push_back({fx, fy});
    }
    strokes.push_back(fork);
  }
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const auto& st : strokes)
    for (auto [px, py] : st.points) {
      x0 = std::min(x0, px);
      x1 = std::max(x1, px);
      y0 = std::min(y0, py);
      y1 = std::max(y1, py);
    }
  // The black test below reads this copy, so what the bolt itself paints cannot change which
  // pixels take the glow.
  const Canvas before = s.c;
  for (int py = static_cast<int>(y0 - glowReach); py <= static_cast<int>(y1 + glowReach); ++py)
    for (int px = static_cast<int>(x0 - glowReach); px <= static_cast<int>(x1 + glowReach); ++px) {
      if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
      double glow = 0;
      int shape = 0;  // 2 core, 1 body
      for (const auto& st : strokes)
        for (std::size_t k = 1; k < st.points.size(); ++k) {
          const double d =
              SegmentDistance(px + 0.5, py + 0.5, st.points[k - 1].first, st.points[k - 1].second,
                              st.points[k].first, st.points[k].second);
          // With a core of 1, white reaches 1.35 pixels from the line and the body 2.4. The `shape
          // < 2` test keeps one stroke's body from replacing another's white.
          if (d <= st.core + 0.35)
            shape = 2;
          else if (d <= st.core + 1.4 && shape < 2)
            shape = 1;
          const double reach = glowReach * (st.core >= core ? 1.0 : 0.6);
          // The strongest stroke counts, not the sum, so crossings do not flare up. Halfway out
          // the main stroke gives 0.5, which squared and scaled below becomes a light of about
          // 0.19.
          if (d < reach) glow = std::max(glow, (1 - d / reach) * (st.core >= core ? 1.0 : 0.7));
        }
      if (shape == 2) {
        s.c.Put(px, py, ink::kWhite);
      } else if (shape == 1) {
        s.c.Put(px, py, body.At(1));
      } else if (glow > 0 && before.At(px, py) != ink::kBlack) {
        s.Light(px, py, body.At(0.6), 0.75 * glow * glow);
      }
    }
  return {static_cast<int>(main.points.back().first), static_cast<int>(main.points.back().second)};
}

void Battlements(Scene& s, int cx, int top, int w, const Ramp& stone) {
  const int bw = w + 8, bx = cx - bw / 2;
  // Blocks and openings share this width: for w = 40, bw is 48, columns 0 to 5 stand and 6 to 11
  // are open. The minimum of 3 also keeps the divisor above zero.
  const int merlon = std::max(3, bw / 8);
  for (int y = top - 9; y < top; ++y)
    for (int x = bx; x < bx + bw; ++x) {
      const double u = 2.0 * (x + 0.5 - bx) / bw - 1;
      const bool gap = y < top - 5 && ((x - bx) / merlon) % 2 == 1;
      if (gap) continue;
      // `u` runs from -1 at the left edge to 1 at the right, so light comes from the left: about
      // 0.65 there, 0.6 in the middle and below zero at the right.
      double lit = 0.95 - 0.35 * (u + 1) - 0.3 * u * u;
      if (y == top - 9 || (y == top - 5 && ((x - bx) / merlon) % 2 == 1)) lit += 0.15;
      if (y >= top - 1) lit = 0.05;
      s.c.RampPut(x, y, stone.first, stone.count, lit);
    }
}

void Rain(Scene& s, int count, unsigned seed, int x0, int y0, int x1, int y1, int colourDim,
          int colourBright, bool (*keep)(const Scene&, int, int)) {
  for (int i = 0; i < count; ++i) {
    // Starts may lie up to 30 columns past the right edge, so that streaks drifting left can enter
    // there. Those that begin too far out paint nothing, so fewer than `count` may show.
    int x = x0 + static_cast<int>(Hash01(i, 1, seed) * (x1 - x0 + 30));
    int y = y0 + static_cast<int>(Hash01(i, 2, seed) * (y1 - y0 + 1));
    int len = 4 + static_cast<int>(Hash01(i, 3, seed) * 4);
    int c = Hash01(i, 4, seed) > 0.6 ? colourBright : colourDim;
    for (int k = 0; k < len; ++k) {
      // Two rows down for each column left: the wind drives it from the right.
      int px = x - k / 2, py = y + k;
      // Skips single pixels instead of ending the streak, which may still enter the area or go on
      // beyond a pixel that `keep` refuses.
      if (px < x0 || px > x1 || py < y0 || py > y1) continue;
      if (keep != nullptr && !keep(s, px, py)) continue;
      s.c.Put(px, py, c);
    }
  }
}

}  // namespace laia::picgen
