// The game's icon: the drawing in the world screen's colours, square, blown up evenly, the
// same at every installed size, as SVG and as the page's favicon.
#include "programs/laia/icon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace laia::platform::sdl {
namespace {

TEST(WindowIcon, UsesOnlyTheWorldScreensColoursAndTransparentCorners) {
  // The 16 colours of the world screen as a VGA monitor shows them (6-bit levels 0, 21, 42
  // and 63 are 8-bit 00, 55, AA and FF), opaque.
  const std::set<std::uint32_t> vga = {0xFF000000u, 0xFF0000AAu, 0xFF00AA00u, 0xFF00AAAAu,
                                       0xFFAA0000u, 0xFFAA00AAu, 0xFFAA5500u, 0xFFAAAAAAu,
                                       0xFF555555u, 0xFF5555FFu, 0xFF55FF55u, 0xFF55FFFFu,
                                       0xFFFF5555u, 0xFFFF55FFu, 0xFFFFFF55u, 0xFFFFFFFFu};
  const auto icon = WindowIcon(1);
  ASSERT_EQ(icon.size(), std::size_t(kIconCells * kIconCells));
  for (std::size_t i = 0; i < icon.size(); ++i) {
    const int x = int(i % kIconCells), y = int(i / kIconCells);
    // The tile's rounded corners: the corner cell and the two beside it are transparent.
    const int dx = std::min(x, kIconCells - 1 - x), dy = std::min(y, kIconCells - 1 - y);
    const bool corner = dx + dy <= 1;
    if (corner) {
      EXPECT_EQ(icon[i] >> 24, 0u) << x << "," << y;
    } else {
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

// The files the build draws for the desktop: each size is the drawing at that size.
TEST(GameIcon, EveryDesktopSizeIsTheDrawingAtThatSize) {
  for (const int size : kIconSizes) {
    const std::string path = std::string(LAIA_ICON_DIR) + "/laia-" + std::to_string(size) + ".png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << path;
    EXPECT_EQ(image.width, static_cast<png_uint_32>(size)) << path;
    EXPECT_EQ(image.height, static_cast<png_uint_32>(size)) << path;
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory order on a little-endian host
    std::vector<std::uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << path;
    EXPECT_TRUE(pixels == WindowIcon(size / kIconCells)) << path;
  }
  std::ifstream svg(std::string(LAIA_ICON_DIR) + "/laia.svg");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(svg)), {}), IconSvg());
}

// The page's favicon is the same file, kept beside the page's other files.
TEST(GameIcon, ThePagesFaviconIsTheSameDrawing) {
  std::ifstream favicon(LAIA_FAVICON);
  ASSERT_TRUE(favicon) << LAIA_FAVICON;
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(favicon)), {}), IconSvg())
      << "run build/laia-icon DIR and copy DIR/laia.svg to " << LAIA_FAVICON;
}

// The SVG has one square of colour for every opaque cell, in the cell's colour.
TEST(GameIcon, TheSvgCoversEveryOpaqueCell) {
  const std::string svg = IconSvg();
  const auto icon = WindowIcon(1);
  std::vector<std::uint32_t> drawn(icon.size(), 0);
  for (std::size_t at = svg.find("<rect "); at != std::string::npos;
       at = svg.find("<rect ", at + 1)) {
    int x = 0, y = 0, w = 0, h = 0;
    unsigned rgb = 0;
    ASSERT_EQ(std::sscanf(svg.c_str() + at,
                          "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%x\"", &x, &y,
                          &w, &h, &rgb),
              5);
    for (int dy = 0; dy < h; ++dy) {
      for (int dx = 0; dx < w; ++dx) {
        drawn[static_cast<std::size_t>((y + dy) * kIconCells + x + dx)] = 0xFF000000u | rgb;
      }
    }
  }
  EXPECT_TRUE(drawn == icon);
}

}  // namespace
}  // namespace laia::platform::sdl
