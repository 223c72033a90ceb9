// The window's size at start.
#include "backends/sdl/window_size.h"

#include <gtest/gtest.h>

#include "../case_names.h"

namespace laia::platform::sdl {
namespace {

struct ScaleCase {
  const char* what;
  // In the order of DefaultWindowScale's parameters; all are int, so the compiler would not notice
  // a swap.
  int usableWidth, usableHeight, decorationWidth, decorationHeight;
  // A whole multiple of 640x480, never below 1 in these rows.
  int expected;
};

class DefaultWindowScaleTable : public testing::TestWithParam<ScaleCase> {};

TEST_P(DefaultWindowScaleTable, IsTheLargestMultipleThatFits) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(
      DefaultWindowScale(c.usableWidth, c.usableHeight, c.decorationWidth, c.decorationHeight),
      c.expected)
      << c.what;
}

// Decorations are subtracted first, then the tighter direction decides. 1300 - 20 = 1280 and 1000
// - 40 = 960 are exactly 2x; one pixel less either way drops to 1x. On the 4K row the width would
// allow 5x, but 2072 / 480 allows 4x.
INSTANTIATE_TEST_SUITE_P(
    Desktops, DefaultWindowScaleTable,
    testing::Values(ScaleCase{"full HD with a panel", 1920, 1050, 8, 40, 2},
                    ScaleCase{"1280x1024: the width allows only 1x", 1280, 1024, 8, 40, 1},
                    ScaleCase{"4K with a panel: the height limits", 3840, 2112, 8, 40, 4},
                    ScaleCase{"1440p", 2560, 1440, 2, 30, 2},
                    ScaleCase{"exactly 2x plus decorations", 1300, 1000, 20, 40, 2},
                    ScaleCase{"one pixel short of 2x", 1299, 1000, 20, 40, 1},
                    ScaleCase{"one pixel short in height", 1300, 999, 20, 40, 1},
                    ScaleCase{"desktop smaller than 640x480 still gets 1x", 800, 450, 8, 40, 1},
                    ScaleCase{"decorations larger than the desktop", 100, 100, 200, 200, 1}),
    case_names::ByWhat());

}  // namespace
}  // namespace laia::platform::sdl
