// Where the picture lands in a window or on a page's canvas.
#include "present/placement.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../case_names.h"

namespace laia::present {
namespace {

struct PlaceCase {
  const char* what;
  int outputWidth, outputHeight, screenWidth, screenHeight;
  ImagePlacement expected;
};

class PlaceImageTable : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceImageTable, GivesTheRectangleAndTheFactor) {
  const PlaceCase& c = GetParam();
  const ImagePlacement got =
      PlaceImage(c.outputWidth, c.outputHeight, c.screenWidth, c.screenHeight);
  EXPECT_EQ(got.image.x, c.expected.image.x) << c.what;
  EXPECT_EQ(got.image.y, c.expected.image.y) << c.what;
  EXPECT_EQ(got.image.w, c.expected.image.w) << c.what;
  EXPECT_EQ(got.image.h, c.expected.image.h) << c.what;
  EXPECT_EQ(got.upscale, c.expected.upscale) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PlaceImageTable,
    testing::Values(
        PlaceCase{"world screen at 1x", 640, 480, 640, 480, {{0, 0, 640, 480}, 1}},
        PlaceCase{
            "picture screen at 1x: 2 x 2.4 pixels", 640, 480, 320, 200, {{0, 0, 640, 480}, 3}},
        PlaceCase{"world screen at 2x", 1280, 960, 640, 480, {{0, 0, 1280, 960}, 2}},
        PlaceCase{"picture screen at 2x", 1280, 960, 320, 200, {{0, 0, 1280, 960}, 5}},
        PlaceCase{"wide window: black left and right", 800, 480, 640, 480, {{80, 0, 640, 480}, 1}},
        PlaceCase{
            "tall window: black above and below", 640, 700, 640, 480, {{0, 110, 640, 480}, 1}},
        PlaceCase{
            "odd width: the spare pixel on the right", 1001, 750, 320, 200, {{0, 0, 1000, 750}, 4}},
        PlaceCase{"full HD full screen, world", 1920, 1080, 640, 480, {{240, 0, 1440, 1080}, 3}},
        PlaceCase{"full HD full screen, text mode 640x400",
                  1920,
                  1080,
                  640,
                  400,
                  {{240, 0, 1440, 1080}, 3}},
        PlaceCase{"full HD full screen, picture", 1920, 1080, 320, 200, {{240, 0, 1440, 1080}, 6}},
        PlaceCase{
            "HiDPI drawable of a 1280x960 window", 2560, 1920, 320, 200, {{0, 0, 2560, 1920}, 10}},
        PlaceCase{"window smaller than the world screen: only shrunk",
                  320,
                  240,
                  640,
                  480,
                  {{0, 0, 320, 240}, 1}},
        PlaceCase{
            "4:3 not exact in either direction", 1000, 1000, 640, 480, {{0, 125, 1000, 750}, 2}},
        PlaceCase{"too small for any 4:3 picture", 3, 2, 320, 200, {{1, 1, 0, 0}, 1}},
        PlaceCase{"no drawable at all (minimised)", 0, 0, 640, 480, {{0, 0, 0, 0}, 1}}),
    case_names::ByWhat());

// Every size from tiny to large: the picture is exactly 4:3, inside the drawable area,
// centred, as large as fits, and the factor is the smallest that does not need enlarging
// in the smooth step.
TEST(PlaceImage, HoldsItsRulesForEverySize) {
  const int screens[][2] = {{640, 480}, {320, 200}, {640, 400}};
  for (const auto& screen : screens) {
    for (int w = 4; w <= 2600; w += 37) {
      for (int h = 3; h <= 1700; h += 29) {
        const ImagePlacement p = PlaceImage(w, h, screen[0], screen[1]);
        SCOPED_TRACE(testing::Message()
                     << w << "x" << h << " for " << screen[0] << "x" << screen[1]);
        ASSERT_EQ(p.image.w * 3, p.image.h * 4);
        ASSERT_GE(p.image.x, 0);
        ASSERT_GE(p.image.y, 0);
        ASSERT_LE(p.image.x + p.image.w, w);
        ASSERT_LE(p.image.y + p.image.h, h);
        // Largest: one more step of 4x3 would not fit.
        ASSERT_TRUE(p.image.w + 4 > w || p.image.h + 3 > h);
        // Centred: the two margins differ by at most one pixel, the larger one right/below.
        const int right = w - p.image.x - p.image.w, below = h - p.image.y - p.image.h;
        ASSERT_TRUE(right - p.image.x == 0 || right - p.image.x == 1);
        ASSERT_TRUE(below - p.image.y == 0 || below - p.image.y == 1);
        // The blown-up picture covers the image; a factor one smaller would not.
        ASSERT_GE(p.upscale * screen[0], p.image.w);
        ASSERT_GE(p.upscale * screen[1], p.image.h);
        if (p.upscale > 1) {
          ASSERT_TRUE((p.upscale - 1) * screen[0] < p.image.w ||
                      (p.upscale - 1) * screen[1] < p.image.h);
        }
      }
    }
  }
}

}  // namespace
}  // namespace laia::present
