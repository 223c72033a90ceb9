// The window's place and size at start.
#include "backends/sdl/window_size.h"

#include <gtest/gtest.h>

#include "../case_names.h"

namespace laia::platform::sdl {
namespace {

struct StartCase {
  const char* what;
  Rect usable;
  Frame frame;
  Rect expected;  // the drawable area
};

class StartWindowTable : public testing::TestWithParam<StartCase> {};

TEST_P(StartWindowTable, IsTheLargest43ThatFitsWithItsFrameCentred) {
  const StartCase& c = GetParam();
  const Rect got = StartWindow(c.usable, c.frame);
  EXPECT_EQ(got, c.expected) << c.what << ": " << got.x << "," << got.y << " " << got.w << "x"
                             << got.h;
  EXPECT_EQ(got.w * 3, got.h * 4) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, StartWindowTable,
    testing::Values(
        // 1080 - 30 = 1050 = 3 * 350; the frame is centred: 1920 - 1400 - 4 = 516 = 2 * 258.
        StartCase{"full HD, frame of openbox's size",
                  {0, 0, 1920, 1080},
                  {2, 28, 2, 2},
                  {260, 28, 1400, 1050}},
        StartCase{"full HD with a panel on top",
                  {0, 40, 1920, 1040},
                  {4, 30, 4, 6},
                  {292, 71, 1336, 1002}},
        StartCase{
            "1280x1024: the width limits", {0, 0, 1280, 1024}, {4, 32, 4, 8}, {4, 47, 1272, 954}},
        StartCase{"a second display to the right",
                  {1920, 0, 2560, 1440},
                  {0, 0, 0, 0},
                  {1920 + 320, 0, 1920, 1440}},
        StartCase{"odd space: the odd pixel right and below",
                  {0, 0, 1001, 751},
                  {0, 0, 0, 0},
                  {0, 0, 1000, 750}},
        StartCase{"a desktop too small still gets 320x240",
                  {0, 0, 300, 200},
                  {4, 30, 4, 6},
                  {-10, -8, 320, 240}},
        StartCase{"a frame larger than the desktop",
                  {0, 0, 100, 100},
                  {200, 200, 200, 200},
                  {-110, -70, 320, 240}}),
    case_names::ByWhat());

}  // namespace
}  // namespace laia::platform::sdl
