// The timer reading and the random-number sequence with its reseeding.
#include <cmath>
#include <cstring>
#include <vector>

#include "fake_backend.h"

namespace laia::platform::testing {
namespace {

using ClockRandomTest = MachineTest;

// The generator worked out here with plain 64-bit integers, step by step.
struct ReferenceGenerator {
  std::uint64_t seed = 327680;
  float Next() {
    seed = (seed * 16598013ULL + 12820163ULL) % 16777216ULL;
    return static_cast<float>(static_cast<double>(seed) / 16777216.0);
  }
  void Reseed(double v) {
    unsigned char bytes[8];
    std::memcpy(bytes, &v, 8);  // the test machines are little-endian, as the PC was
    const std::uint64_t word45 = bytes[4] | (static_cast<std::uint64_t>(bytes[5]) << 8);
    const std::uint64_t word67 = bytes[6] | (static_cast<std::uint64_t>(bytes[7]) << 8);
    seed = ((word45 ^ word67) << 8) | (seed % 256);
  }
};

TEST_F(ClockRandomTest, SequenceFromTheStartSeed) {
  ReferenceGenerator ref;
  for (int i = 0; i < 1000; ++i) {
    const float got = NextRandom();
    ASSERT_EQ(got, ref.Next()) << "draw " << i;
    ASSERT_GE(got, 0.0f);
    ASSERT_LT(got, 1.0f);
  }
}

TEST_F(ClockRandomTest, ResetMachineRestoresTheStartSeed) {
  const float first = NextRandom();
  NextRandom();
  Reseed(1234.5);
  ResetMachine();
  EXPECT_EQ(NextRandom(), first);
}

TEST_F(ClockRandomTest, ReseedFromTimerValues) {
  // Timer readings as the game takes them: a single-precision value widened.
  const std::vector<float> timers = {0.0f,      0.05f,     1.0f,     43200.0f, 43199.99f,
                                     12345.65f, 86399.94f, 3600.47f, 65535.0f, 77.77f};
  ReferenceGenerator ref;
  for (float t : timers) {
    // Some draws first, so the low byte the reseed keeps is not the start one.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(NextRandom(), ref.Next());
    Reseed(static_cast<double>(t));
    ref.Reseed(static_cast<double>(t));
    for (int i = 0; i < 5; ++i) ASSERT_EQ(NextRandom(), ref.Next()) << "after reseed " << t;
  }
}

TEST_F(ClockRandomTest, TimerReadsTicksInHundredthsRoundedDown) {
  struct Case {
    double clock;
    float reading;
  };
  // Worked out by hand: ticks = floor(t * 1193180 / 65536), then ticks * 65536 / 1193180
  // seconds cut to hundredths.
  const Case cases[] = {
      {0.0, 0.0f},        {0.05, 0.0f},         {0.06, 0.05f},          {1.0, 0.98f},
      {3600.5, 3600.47f}, {43200.0, 43199.99f}, {12345.678, 12345.65f}, {86399.9, 86399.88f},
      {86399.999, 0.0f}};
  for (const Case& c : cases) {
    fake.clock = c.clock;
    EXPECT_EQ(ReadTimer(), c.reading) << c.clock;
  }
}

TEST_F(ClockRandomTest, TimerAdvancesInTicksOnly) {
  float previous = -1.0f;
  int changes = 0;
  for (double t = 100.0; t < 101.0; t += 0.001) {
    fake.clock = t;
    const float r = ReadTimer();
    ASSERT_GE(r, previous);
    ASSERT_LE(r, static_cast<float>(t) + 0.001f);
    ASSERT_GT(r, static_cast<float>(t) - 0.07f);
    changes += r != previous ? 1 : 0;
    previous = r;
  }
  EXPECT_GE(changes, 18);  // 18.2 ticks in a second
  EXPECT_LE(changes, 20);
}

}  // namespace
}  // namespace laia::platform::testing
