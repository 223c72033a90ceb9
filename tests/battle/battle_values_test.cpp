// The battle's 16-bit arithmetic: results that fit, and the "Overflow" end for those that
// do not.
#include "battle/battle_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "backends/headless/headless.h"

namespace laia {
namespace {

// Checks AddBattleValue on both sides of the 16-bit limits. Each row feeds one of two suites: sums
// that fit are compared with `expected`, while sums that do not fit run inside the headless
// machine, where `expected` is a filler 0 that nothing reads.
struct SumCase {
  std::int16_t value;
  int change;
  int expected;
};

// "2000Plus700", "Minus32568Minus200": the sum a row adds.
std::string SumName(const ::testing::TestParamInfo<SumCase>& p) {
  // Test names can't hold a minus sign, so it is spelled out; negating as int keeps -32768
  // representable, as 32768.
  const auto number = [](int n) { return (n < 0 ? "Minus" : "") + std::to_string(n < 0 ? -n : n); };
  return number(p.param.value) + (p.param.change < 0 ? "" : "Plus") + number(p.param.change);
}

class FittingSums : public ::testing::TestWithParam<SumCase> {};

TEST_P(FittingSums, GiveTheSum) {
  const SumCase& c = GetParam();
  EXPECT_EQ(AddBattleValue(c.value, c.change), c.expected);
}

// Two rows land exactly on the limits: 32667 + 100 = 32767 and -32568 - 200 = -32768.
INSTANTIATE_TEST_SUITE_P(Battle, FittingSums,
                         ::testing::Values(SumCase{2000, 700, 2700}, SumCase{1700, -700, 1000},
                                           SumCase{100, -300, -200}, SumCase{0, -1, -1},
                                           SumCase{32667, 100, 32767},
                                           SumCase{-32568, -200, -32768}, SumCase{-200, 200, 0}),
                         SumName);

class OverflowingSums : public ::testing::TestWithParam<SumCase> {};

TEST_P(OverflowingSums, EndTheProgramWithOverflow) {
  const SumCase& c = GetParam();
  headless::RunOptions options;
  options.keys = "x";  // the key the failure report waits for
  const headless::RunResult result =
      headless::Run([&c] { AddBattleValue(c.value, c.change); }, options);
  EXPECT_EQ(result.stop, headless::Stop::Ended);
  // A body that simply returns also stops as Ended, but with status 0, so the 1 tells the failure
  // apart.
  EXPECT_EQ(result.exitStatus, 1);
  const bool reported = std::any_of(
      result.transcript.begin(), result.transcript.end(),
      [](const std::string& line) { return line.find("Overflow") != std::string::npos; });
  EXPECT_TRUE(reported);
}

// The tightest row is -32768 - 1 = -32769, one below the range.
INSTANTIATE_TEST_SUITE_P(Battle, OverflowingSums,
                         ::testing::Values(SumCase{32767, 100, 0}, SumCase{32700, 700, 0},
                                           SumCase{-32600, -200, 0}, SumCase{-32768, -1, 0}),
                         SumName);

}  // namespace
}  // namespace laia
