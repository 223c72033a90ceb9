// The window's icon: the drawing in the world screen's colours, square, blown up evenly.
#include "programs/laia/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace laia::platform::sdl {
namespace {

TEST(WindowIcon, UsesOnlyTheWorldScreensColoursAndTransparentCorners) {
  // The 16 colours of the world screen, 6-bit components expanded, opaque.
  std::set<std::uint32_t> vga;
  const int levels[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                             {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                             {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  // The palette has to be complete before the icon is looked at, since each opaque cell is tested
  // by exact membership in this set.
  for (const auto& l : levels) {
    // Scales 0..63 to 0..255, adding half the divisor so that the integer division rounds to
    // nearest: 21 gives 5386 / 63 = 85, 42 gives 170 and 63 gives 255.
    auto e = [](int v) { return static_cast<std::uint32_t>((v * 255 + 31) / 63); };
    vga.insert(0xFF000000u | e(l[0]) << 16 | e(l[1]) << 8 | e(l[2]));
  }
  const auto icon = WindowIcon(1);
  // Fatal on a wrong size, because the loop derives each cell's column and row from its index and
  // a row length of kIconCells.
  ASSERT_EQ(icon.size(), std::size_t(kIconCells * kIconCells));
  for (std::size_t i = 0; i < icon.size(); ++i) {
    const int x = int(i % kIconCells), y = int(i / kIconCells);
    const bool corner = (x == 0 || x == kIconCells - 1) && (y == 0 || y == kIconCells - 1);
    if (corner) {
      EXPECT_EQ(icon[i] >> 24, 0u) << x << "," << y;
    } else {
      // The set's entries carry alpha 0xFF, so a half-transparent cell fails here even if its
      // colour is right.
      EXPECT_TRUE(vga.count(icon[i]) == 1) << x << "," << y << ": " << std::hex << icon[i];
    }
  }
  // More than a frame: at least six different colours inside it.
  EXPECT_GE(std::set<std::uint32_t>(icon.begin(), icon.end()).size(), 7u);
}

TEST(WindowIcon, ScalesEveryCellToASquareOfItsColour) {
  const auto one = WindowIcon(1);
  for (int scale : {2, 3, 4}) {
    const auto big = WindowIcon(scale);
    const int side = kIconCells * scale;
    ASSERT_EQ(big.size(), std::size_t(side * side)) << scale;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        // Integer division maps a pixel back to its cell: at scale 3, pixel (7,4) must equal cell
        // (2,1).
        ASSERT_EQ(big[std::size_t(y * side + x)],
                  one[std::size_t((y / scale) * kIconCells + x / scale)])
            << "scale " << scale << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace laia::platform::sdl
