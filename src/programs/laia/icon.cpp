#include "programs/laia/icon.h"

#include <algorithm>
#include <string_view>

namespace laia::platform::sdl {

namespace {

// One letter per cell: B blue frame, k black ground, g grass, G trees, w and c water,
// r the tower, R its flag, y Laia's hair, m her dress, o Tanky's hair, b his coat, W feet.
constexpr std::string_view kCells[kIconCells] = {
    ".BBBBBBBBBBBBBB.", "BkkkkkkkkcccckkB", "BkgkkgkkwwwwwwkB", "BkkkkkkkkkkgkkkB",
    "BkkkkkkkkkkkkrRB", "BkGGGkkkkkkkkrrB", "BkGGGkkkkkkkkrrB", "BkkGkkkkkkkkkrrB",
    "BkkkkyykookkkkkB", "BkkkkmmkbbbGGGkB", "BkkkkmmkbbbGGGkB", "BkkkkWWkWkWkGkkB",
    "BkgkkkkkkkkkkgkB", "BkkkkkkkgkkkkkkB", "BkkkkkkkkkkkkkkB", ".BBBBBBBBBBBBBB.",
};

std::uint32_t Colour(char cell) {
  switch (cell) {
    case 'B':
      return 0xFF0000AA;
    case 'k':
      return 0xFF000000;
    case 'g':
      return 0xFF55FF55;
    case 'G':
      return 0xFF00AA00;
    case 'w':
      return 0xFF55FFFF;
    case 'c':
      return 0xFF00AAAA;
    case 'r':
      return 0xFFAAAAAA;
    case 'R':
      return 0xFFFF5555;
    case 'y':
      return 0xFFFFFF55;
    case 'm':
      return 0xFFFF55FF;
    case 'o':
      return 0xFFAA5500;
    case 'b':
      return 0xFF5555FF;
    case 'W':
      return 0xFFFFFFFF;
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

}  // namespace laia::platform::sdl
