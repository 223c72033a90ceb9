// The window shows a new picture at most once per display refresh, and never makes one wait
// longer than a refresh.
#include "backends/sdl/pacing.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace laia::platform::sdl {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::microseconds;

Clock::time_point At(long long us) {
  return Clock::time_point(microseconds(us));
}

TEST(FramePacer, PeriodOfTheDisplay) {
  struct Case {
    int hz;
    long long microsecondsExpected;
  };
  for (const Case& c : {Case{60, 16666}, Case{0, 16666}, Case{-5, 16666}, Case{144, 6944},
                        Case{50, 20000}, Case{1, 1000000}}) {
    EXPECT_EQ(std::chrono::duration_cast<microseconds>(FramePacer::PeriodFor(c.hz)).count(),
              c.microsecondsExpected)
        << c.hz << " Hz";
  }
}

TEST(FramePacer, TicksLieOnTheGrid) {
  const FramePacer pacer(At(1000), microseconds(100));
  struct Case {
    long long t, next;
  };
  for (const Case& c : {Case{0, 1000}, Case{999, 1000}, Case{1000, 1100}, Case{1001, 1100},
                        Case{1099, 1100}, Case{1100, 1200}, Case{123456, 123500}}) {
    EXPECT_EQ(pacer.NextTickAfter(At(c.t)), At(c.next)) << c.t;
  }
}

TEST(FramePacer, FirstPresentAtOnceThenOnePerTick) {
  FramePacer pacer(At(0), microseconds(100));
  EXPECT_TRUE(pacer.MayPresent(At(0)));
  pacer.Presented(At(30));
  EXPECT_FALSE(pacer.MayPresent(At(30)));
  EXPECT_FALSE(pacer.MayPresent(At(99)));
  EXPECT_TRUE(pacer.MayPresent(At(100)));
  pacer.Presented(At(250));  // a slow present, late in its tick
  EXPECT_FALSE(pacer.MayPresent(At(299)));
  EXPECT_TRUE(pacer.MayPresent(At(300)));
}

// A game that asks to show the screen at random moments, as the world loop and the waits
// do: never two presents between the same two ticks, and a request that must wait is
// served at the next tick.
TEST(FramePacer, RandomRequestsNeverBeatTheRefreshNorWaitLongerThanIt) {
  const long long period = 16667;
  FramePacer pacer(At(0), microseconds(period));
  std::mt19937 random(1234);
  std::uniform_int_distribution<long long> gap(0, 3 * period);
  std::set<long long> ticksUsed;
  long long now = 0;
  int presents = 0;
  for (int request = 0; request < 5000; ++request) {
    now += gap(random) / 10;
    if (!pacer.MayPresent(At(now))) {
      // The backend sleeps until NextPresent and shows the screen then.
      const long long waitUntil = pacer.NextPresent().time_since_epoch() / microseconds(1);
      ASSERT_GT(waitUntil, now);
      ASSERT_LE(waitUntil - now, period) << "a picture waited longer than one refresh";
      now = waitUntil;
      ASSERT_TRUE(pacer.MayPresent(At(now)));
    }
    ASSERT_TRUE(ticksUsed.insert(now / period).second) << "two presents in one refresh at " << now;
    pacer.Presented(At(now));
    ++presents;
  }
  EXPECT_EQ(presents, 5000);
}

}  // namespace
}  // namespace laia::platform::sdl
