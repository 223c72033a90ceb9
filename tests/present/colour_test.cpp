// The DAC's 6-bit colour register components as 8-bit values.
#include "present/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "../case_names.h"

namespace laia::present {
namespace {

struct WidenCase {
  const char* what;
  std::uint8_t in, out;
};

class Expand6Table : public testing::TestWithParam<WidenCase> {};

TEST_P(Expand6Table, RoundsValueTimes255Over63) {
  EXPECT_EQ(Expand6(GetParam().in), GetParam().out);
}

// 255 / 63 = 4.047...: each row's exact value worked by hand, then rounded.
INSTANTIATE_TEST_SUITE_P(
    Values, Expand6Table,
    testing::Values(WidenCase{"0 stays black", 0, 0}, WidenCase{"1 is 4.05", 1, 4},
                    WidenCase{"2 is 8.10", 2, 8}, WidenCase{"21 is 85 exactly", 21, 85},
                    WidenCase{"31 is 125.48, down", 31, 125},
                    WidenCase{"32 is 129.52, up", 32, 130}, WidenCase{"42 is 170 exactly", 42, 170},
                    WidenCase{"62 is 250.95, up", 62, 251}, WidenCase{"63 is full", 63, 255},
                    WidenCase{"64 keeps only its low six bits", 64, 0},
                    WidenCase{"127 keeps only its low six bits", 127, 255}),
    case_names::ByWhat{});

// Against the exact rational value for every 6-bit input.
TEST(Expand6, IsWithinHalfOfTheExactValueForEveryInput) {
  for (int v = 0; v < 64; ++v) {
    const double exact = v * 255.0 / 63.0;
    EXPECT_LE(std::abs(Expand6(static_cast<std::uint8_t>(v)) - exact), 0.5) << v;
  }
}

}  // namespace
}  // namespace laia::present
