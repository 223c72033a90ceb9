#include "programs/laia/icon.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace laia::platform::sdl {

namespace {

// One letter per cell: K the tile's light blue rim, B its blue, W and L the diamond's lit
// crown and side (white, light cyan), C its shaded side (cyan), Y a yellow glint.
constexpr std::string_view kCells[kIconCells] = {
    "..KKKKKKKKKKKK..", ".KBBBBBBBBBBBBK.", "KBBBBBBBBBBBBYBK", "KBBBBWWWLLLBYYYK",
    "KBBBWWWWLLLLBYBK", "KBBWWWWWLLLLLBBK", "KBWWWWWWWWWWWWBK", "KBLLLLLLCCCCCCBK",
    "KBBLLLLLCCCCCBBK", "KBBBLLLLCCCCBBBK", "KBBBBLLLCCCBBBBK", "KBBBBBLLCCBBBBBK",
    "KBBBBBBLCBBBBBBK", "KBBBBBBBBBBBBBBK", ".KBBBBBBBBBBBBK.", "..KKKKKKKKKKKK..",
};

std::uint32_t Colour(char cell) {
  switch (cell) {
    case 'K':
      return 0xFF5555FF;
    case 'B':
      return 0xFF0000AA;
    case 'W':
      return 0xFFFFFFFF;
    case 'L':
      return 0xFF55FFFF;
    case 'C':
      return 0xFF00AAAA;
    case 'Y':
      return 0xFFFFFF55;
    default:
      return 0x00000000;
  }
}

}  // namespace

std::vector<std::uint32_t> WindowIcon(int scale) {
  scale = std::max(1, scale);
  const int side = kIconCells * scale;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      pixels[static_cast<std::size_t>(y) * side + x] = Colour(kCells[y / scale][x / scale]);
    }
  }
  return pixels;
}

std::string IconSvg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Laia and Tanky: the diamond of the last trade on a blue tile, in the world "
      "screen's colours. -->\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 16 16\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < kIconCells; ++y) {
    // Runs of one colour along the row, one rectangle each.
    for (int x = 0; x < kIconCells;) {
      const char cell = kCells[y][x];
      int end = x + 1;
      while (end < kIconCells && kCells[y][end] == cell) ++end;
      const std::uint32_t argb = Colour(cell);
      if ((argb >> 24) != 0) {
        char rect[128];
        std::snprintf(rect, sizeof rect,
                      "  <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%06x\"/>\n", x,
                      y, end - x, static_cast<unsigned>(argb & 0xFFFFFF));
        svg += rect;
      }
      x = end;
    }
  }
  return svg + "</svg>\n";
}

}  // namespace laia::platform::sdl
