// What a window or a page is sent: the memory of the last screen shown that spares
// converting an unchanged one, and the conversion through the colour registers.
#include "present/frame_copy.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace laia::present {
namespace {

// A 3x2 screen that owns its pixels and palette, all zero at first. View() lends pointers into it,
// so a view must be used while the Screen lives and before its pixels vector is replaced.
struct Screen {
  int mode = 0x13, width = 3, height = 2;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(6, 0);
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  ScreenView View() const { return {mode, width, height, pixels.data(), &palette}; }
};

// The changes pile up on one Screen, so each is compared with what the step before left. The
// second Update after a change shows that the new state was stored and not merely noticed.
TEST(FrameCopy, ReportsEveryKindOfChangeAndOnlyChanges) {
  FrameCopy copy;
  Screen s;
  EXPECT_TRUE(copy.Update(s.View())) << "the first screen is always news";
  EXPECT_FALSE(copy.Update(s.View())) << "the same screen again";

  struct Change {
    const char* what;
    void (*apply)(Screen&);
  };
  // The size change turns 3x2 into 2x3: still 6 bytes, so comparing the bytes alone would miss it.
  // The mode change leaves the bytes alone too.
  const Change changes[] = {
      {"one pixel", [](Screen& x) { x.pixels[5] = 7; }},
      {"one colour register component", [](Screen& x) { x.palette[200][2] = 1; }},
      {"the mode, same bytes", [](Screen& x) { x.mode = 0x12; }},
      {"the size, same number of bytes", [](Screen& x) { x.width = 2, x.height = 3; }},
  };
  for (const Change& c : changes) {
    c.apply(s);
    EXPECT_TRUE(copy.Update(s.View())) << c.what;
    EXPECT_FALSE(copy.Update(s.View())) << c.what << ", shown again";
  }
  EXPECT_EQ(copy.Mode(), 0x12);
  EXPECT_EQ(copy.Width(), 2);
  EXPECT_EQ(copy.Height(), 3);
}

TEST(FrameCopy, ConvertsThroughTheColourRegistersRowByRow) {
  Screen s;
  s.pixels = {0, 1, 2, 255, 1, 0};
  s.palette[0] = {0, 0, 0};
  s.palette[1] = {63, 0, 21};
  s.palette[2] = {1, 32, 42};
  s.palette[255] = {63, 63, 63};
  FrameCopy copy;
  copy.Update(s.View());

  // Rows 5 words apart, so the two words after each row must stay untouched.
  std::vector<std::uint32_t> out(10, 0xDEADBEEF);
  // The pitch is counted in bytes: 20 here, while a row of three pixels fills 12.
  copy.ToArgb(out.data(), 5 * 4);
  // Each word is 0xAARRGGBB with full alpha. Colour 2 is {1, 32, 42}, which expands to 4, 130, 170
  // and so gives 0xFF0482AA.
  const std::vector<std::uint32_t> expected = {
      0xFF000000, 0xFFFF0055, 0xFF0482AA, 0xDEADBEEF, 0xDEADBEEF,
      0xFFFFFFFF, 0xFFFF0055, 0xFF000000, 0xDEADBEEF, 0xDEADBEEF,
  };
  EXPECT_EQ(out, expected);
}

TEST(FrameCopy, AScreenWithoutPixelsIsBlack) {
  Screen s;
  s.palette[0] = {10, 20, 30};
  s.pixels = {9, 9, 9, 9, 9, 9};
  FrameCopy copy;
  // The copy must hold the nines first. Colour 9 is black in this palette, so nines left behind by
  // the null screen would give 0xFF000000 and not colour 0.
  copy.Update(s.View());
  ScreenView empty = s.View();
  empty.pixels = nullptr;
  EXPECT_TRUE(copy.Update(empty));
  EXPECT_FALSE(copy.Update(empty));
  std::vector<std::uint32_t> out(6, 0);
  copy.ToArgb(out.data(), 3 * 4);
  for (std::uint32_t word : out) EXPECT_EQ(word, 0xFF285179);  // colour 0: 40, 81, 121
}

// A canvas takes red, green, blue and 255 per pixel, row after row.
TEST(FrameCopy, WritesRgbaThroughTheColourRegisters) {
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  palette[1] = {63, 0, 0};
  palette[2] = {0, 42, 0};
  palette[3] = {21, 21, 63};
  palette[255] = {1, 2, 3};
  const std::vector<std::uint8_t> pixels = {0, 1, 2, 3, 255, 1, 0, 2};
  FrameCopy copy;
  ASSERT_TRUE(copy.Update({0x13, 4, 2, pixels.data(), &palette}));
  std::vector<std::uint8_t> rgba(4 * 4 * 2, 0xAA);
  copy.ToRgba(rgba.data());
  const std::vector<std::uint8_t> want = {0,   0,   0,  255, 255, 0,   0, 255, 0,   170, 0,
                                          255, 85,  85, 255, 255, 4,   8, 12,  255, 255, 0,
                                          0,   255, 0,  0,   0,   255, 0, 170, 0,   255};
  EXPECT_EQ(rgba, want);
}

}  // namespace
}  // namespace laia::present
