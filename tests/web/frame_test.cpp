// The page's copy of the screen: converted to RGBA only when something changed.
#include "platform/web/frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace laia::platform::web {
namespace {

using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

TEST(WebFrameTest, ExpandsEverySixBitLevelRounded) {
  // value * 255 / 63 to the nearest whole number, only the DAC's six bits counting.
  const std::array<std::pair<std::uint8_t, std::uint8_t>, 9> cases{{{0, 0},
                                                                    {1, 4},
                                                                    {2, 8},
                                                                    {21, 85},
                                                                    {31, 125},
                                                                    {32, 130},
                                                                    {42, 170},
                                                                    {63, 255},
                                                                    {64 + 21, 85}}};
  // 32 scales to 129.52 and must give 130, while 31 scales to 125.48 and must give 125, so plain
  // truncation fails here. The last case sets a bit above level 21 and must still give 85.
  for (const auto& [six, eight] : cases) EXPECT_EQ(Expand6(six), eight) << int{six};
  for (unsigned v = 0; v < 64; ++v) {
    const double exact = v * 255.0 / 63.0;
    // The bound can be strict: v * 255 / 63 equals v * 85 / 21, and with an odd divisor no level
    // lands halfway between two whole numbers.
    EXPECT_LT(std::abs(Expand6(static_cast<std::uint8_t>(v)) - exact), 0.5) << v;
  }
}

// View() lends pointers into this object, so a Screen must outlive each use of its view.
struct Screen {
  int mode = 0x13, width = 4, height = 2;
  std::vector<std::uint8_t> pixels = {0, 1, 2, 3, 255, 1, 0, 2};
  Palette palette{};
  ScreenView View() const { return {mode, width, height, pixels.data(), &palette}; }
};

std::vector<std::uint8_t> RgbaOf(const RgbaFrame& f) {
  // Pointers cannot turn into bytes, so the braces pick the constructor that copies a range, four
  // bytes a pixel.
  return {f.Rgba(), f.Rgba() + 4 * f.Width() * f.Height()};
}

TEST(WebFrameTest, ConvertsEachPixelThroughItsColourRegister) {
  Screen s;
  s.palette[1] = {63, 0, 0};
  s.palette[2] = {0, 42, 0};
  s.palette[3] = {21, 21, 63};
  s.palette[255] = {1, 2, 3};
  RgbaFrame f;
  ASSERT_TRUE(f.Update(s.View()));
  EXPECT_EQ(f.Width(), 4);
  EXPECT_EQ(f.Height(), 2);
  EXPECT_EQ(f.Mode(), 0x13);
  // Row by row, with alpha 255 throughout. The fifth pixel is 255, whose register {1, 2, 3} widens
  // to 4, 8, 12.
  const std::vector<std::uint8_t> want = {0,   0,   0,  255, 255, 0,   0, 255, 0,   170, 0,
                                          255, 85,  85, 255, 255, 4,   8, 12,  255, 255, 0,
                                          0,   255, 0,  0,   0,   255, 0, 170, 0,   255};
  EXPECT_EQ(RgbaOf(f), want);
}

TEST(WebFrameTest, ConvertsAgainOnlyWhenModeSizePixelsOrRegistersChange) {
  Screen s;
  RgbaFrame f;
  ASSERT_TRUE(f.Update(s.View()));
  EXPECT_FALSE(f.Update(s.View())) << "the same screen once more";

  struct Change {
    const char* what;
    void (*apply)(Screen&);
  };
  // With these registers every pixel is black before and after each change, so Update must go by
  // its input and not by the resulting colours. No pixel uses register 200, 2 by 4 keeps the same
  // eight pixels, and the last case only swaps the first two values.
  const std::array<Change, 5> changes{{
      {"a pixel", [](Screen& x) { x.pixels[5] = 7; }},
      {"a colour register", [](Screen& x) { x.palette[200][2] = 1; }},
      {"the mode", [](Screen& x) { x.mode = 0x12; }},
      {"the size",
       [](Screen& x) {
         x.width = 2;
         x.height = 4;
       }},
      {"the pixels' place",
       [](Screen& x) {
         x.pixels.assign({1, 0, 2, 3, 255, 1, 0, 2});
       }},
  }};
  for (const Change& c : changes) {
    Screen changed;
    c.apply(changed);
    RgbaFrame g;
    ASSERT_TRUE(g.Update(s.View()));
    EXPECT_TRUE(g.Update(changed.View())) << c.what;
    EXPECT_FALSE(g.Update(changed.View())) << c.what << ", twice";
  }
}

TEST(WebFrameTest, AScreenWithoutPixelsIsBlackAndKeepsTheRegisters) {
  Screen s;
  s.palette[0] = {63, 63, 63};
  RgbaFrame f;
  ASSERT_TRUE(f.Update(s.View()));
  const ScreenView empty{0x03, 2, 1, nullptr, nullptr};
  ASSERT_TRUE(f.Update(empty));
  // Without pixels each position takes register 0, and the null palette leaves the registers of
  // the earlier update in force, so both pixels come out white.
  EXPECT_EQ(RgbaOf(f), (std::vector<std::uint8_t>{255, 255, 255, 255, 255, 255, 255, 255}));
  EXPECT_FALSE(f.Update(empty));
}

}  // namespace
}  // namespace laia::platform::web
