// The DAC's 6-bit colour register components as 8-bit values.
#include "present/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace laia::present {
namespace {

TEST(Expand6, RoundsValueTimes255Over63) {
  struct Case {
    std::uint8_t in, out;
  };
  // 255 / 63 = 4.047...: 1 -> 4.05, 21 -> 85.0, 32 -> 129.52, 42 -> 170.0, 62 -> 250.95.
  const Case cases[] = {{0, 0},    {1, 4},    {2, 8},    {21, 85}, {31, 125}, {32, 130},
                        {42, 170}, {62, 251}, {63, 255}, {64, 0},  {127, 255}};
  for (const Case& c : cases) EXPECT_EQ(Expand6(c.in), c.out) << int{c.in};
  // Against the exact rational value for every 6-bit input.
  for (int v = 0; v < 64; ++v) {
    const double exact = v * 255.0 / 63.0;
    EXPECT_LE(std::abs(Expand6(static_cast<std::uint8_t>(v)) - exact), 0.5) << v;
  }
}

}  // namespace
}  // namespace laia::present
