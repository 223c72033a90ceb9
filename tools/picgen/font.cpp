// The caption letters drawn into the introduction pictures and the titles: our own 5 x 7
// capitals, drawn here as grids so anyone can read and change them.
#include <cctype>
#include <map>

#include "art.h"

namespace laia::picgen {
namespace {

using Glyph = std::vector<std::string>;

// Built on the first call and unchanged afterwards, so the pointers Find hands out stay valid. The
// first row sets a letter's width, and its other rows must be as long because Walk reads them all
// to that width. Heights may differ, as the comma's nine rows show.
const std::map<char, Glyph>& Glyphs() {
  static const std::map<char, Glyph> glyphs = {
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
      {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
      {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
      {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
      {'J', {"..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."}},
      {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
      {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
      {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
      {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
      {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
      {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
      {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
      {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'2', {".###.", "#...#", "....#", "..##.", ".#...", "#....", "#####"}},
      {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
      {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
      {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
      {'.', {".", ".", ".", ".", ".", ".", "#"}},
      // A comma hangs below the line, so it never reads as a full stop.
      {',', {"..", "..", "..", "..", "..", "##", "##", ".#", "#."}},
      {'!', {"#", "#", "#", "#", "#", ".", "#"}},
      {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
      {'\'', {"#", "#", ".", ".", ".", ".", "."}},
      {'-', {"....", "....", "....", "####", "....", "....", "...."}},
      {':', {".", ".", "#", ".", ".", "#", "."}},
      {' ', {"...", "...", "...", "...", "...", "...", "..."}},
  };
  return glyphs;
}

const Glyph* Find(char c) {
  const auto& glyphs = Glyphs();
  // Small letters are looked up as capitals. The cast to unsigned char is needed because toupper
  // is undefined for most negative values, which a plain char can hold.
  auto it = glyphs.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return it == glyphs.end() ? nullptr : &it->second;
}

// Calls `dot(x, y)` for every lit cell of the text, in grid units from its top left.
template <typename Dot>
int Walk(std::string_view text, Dot dot) {
  // `pen` is the column where the next letter starts. Measuring and drawing both go through this
  // walk, so they agree on the spacing.
  int pen = 0;
  for (char c : text) {
    const Glyph* g = Find(c);
    // A character without a grid is left out and takes up no room, not even a gap.
    if (g == nullptr) continue;
    int w = static_cast<int>((*g)[0].size());
    // Uses the letter's own height instead of a fixed 7, or the tail of the comma would be lost.
    for (int y = 0; y < static_cast<int>(g->size()); ++y)
      for (int x = 0; x < w; ++x)
        if ((*g)[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') dot(pen + x, y);
    pen += w + 1;
  }
  // Takes off the gap after the last letter: "AI" moves the pen by 6 and then 4, so the width is
  // 9. Text with no known letters gives 0.
  return pen > 0 ? pen - 1 : 0;
}

}  // namespace

int CaptionWidth(std::string_view text, int scale) {
  // Runs the walk with a dot that draws nothing and keeps the width: "AI" at scale 2 is 18 pixels.
  // The shadow's extra pixel is not counted.
  return Walk(text, [](int, int) {}) * scale;
}

void DrawCaption(Canvas& canvas, std::string_view text, int x, int y, int colour, int shadow,
                 int scale) {
  // Paints one grid cell as a square of `scale` pixels a side, moved by (dx, dy) screen pixels;
  // the shadow's offset therefore stays one pixel at every scale.
  auto block = [&](int gx, int gy, int dx, int dy, int c) {
    for (int sy = 0; sy < scale; ++sy)
      for (int sx = 0; sx < scale; ++sx)
        canvas.Put(x + gx * scale + sx + dx, y + gy * scale + sy + dy, c);
  };
  // The whole shadow is drawn before any letter, so the shadow of one letter cannot darken its
  // neighbour. A negative shadow colour leaves it out.
  if (shadow >= 0) Walk(text, [&](int gx, int gy) { block(gx, gy, 1, 1, shadow); });
  Walk(text, [&](int gx, int gy) { block(gx, gy, 0, 0, colour); });
}

void DrawCaptionCentred(Canvas& canvas, std::string_view text, int y, int colour, int shadow,
                        int scale) {
  // A caption 100 pixels wide starts at column 110. One wider than the screen gets a negative
  // start and is cut at both sides by Put.
  DrawCaption(canvas, text, (kWidth - CaptionWidth(text, scale)) / 2, y, colour, shadow, scale);
}

void DrawRampCaption(Canvas& canvas, std::string_view text, int x, int y, int first, int count,
                     int outline, int scale) {
  // The ramp spans the seven rows of a capital. The comma's tail lies below that, where the
  // position turns negative and RampPut holds it at the first entry.
  int h = 7 * scale;
  // `grow` widens the cell's square on all four sides, which makes the outline when it is 1.
  auto block = [&](int gx, int gy, int grow, bool ramp) {
    for (int sy = -grow; sy < scale + grow; ++sy)
      for (int sx = -grow; sx < scale + grow; ++sx) {
        int px = x + gx * scale + sx, py = y + gy * scale + sy;
        if (ramp) {
          // The position comes from the screen row, not the grid cell, so the ramp runs smoothly
          // through enlarged cells. The top row takes the last ramp entry and the bottom row the
          // first: at scale 2, h is 14 and row 13 gives 1 - 13/13 = 0.
          canvas.RampPut(px, py, first, count, 1.0 - static_cast<double>(py - y) / (h - 1));
        } else {
          canvas.Put(px, py, outline);
        }
      }
  };
  // A heavy dark outline first, a drop shadow, then the letters themselves.
  Walk(text, [&](int gx, int gy) { block(gx, gy, 1, false); });
  // Repeats the letters at growing offsets to the lower right, which makes the shadow look like
  // solid depth. Offsets start at 2 because the outline already covers one pixel; at scale 3 they
  // are 2, 3 and 4.
  for (int s = 1; s <= scale; ++s)
    Walk(text, [&](int gx, int gy) {
      for (int sy = 0; sy < scale; ++sy)
        for (int sx = 0; sx < scale; ++sx)
          canvas.Put(x + gx * scale + sx + s + 1, y + gy * scale + sy + s + 1, outline);
    });
  // The letters must come last and without growth, since outline and shadow also spill over the
  // cells of neighbouring letters.
  Walk(text, [&](int gx, int gy) { block(gx, gy, 0, true); });
}

}  // namespace laia::picgen
