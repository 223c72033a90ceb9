// The window shows a new picture at most once per display refresh, and never makes one wait
// longer than a refresh. An animation's steps keep their real deadlines however late the
// timers that wait for them fire.
#include "present/pacing.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace laia::present {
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

// 500 steps of 8 ms, as the opening's animations: each real wait lasts what was asked and
// then `late` more (a timer that fires late), each step costs `work` to draw. The last step
// ends when the run's length has passed, give or take one step's lateness, however many
// were late; only steps that take longer than their length themselves make it longer.
TEST(StepDeadlines, AnAnimationEndsOnTimeWhateverItsTimersDo) {
  struct Case {
    const char* name;
    double late, work;
    double least, most;  // when the last step ends, seconds after the first began
  };
  for (const Case& c : {Case{"onTime", 0.0, 0.0, 4.0, 4.0 + 1e-9},
                        Case{"timersLateByAStep", 0.008, 0.001, 4.0, 4.0 + 0.009},
                        Case{"timersLateByADisplayFrame", 0.0167, 0.0005, 4.0, 4.0 + 0.0172},
                        Case{"drawingAsLongAsAStep", 0.002, 0.008, 4.0, 4.0 + 0.010},
                        Case{"drawingLongerThanAStep", 0.0, 0.012, 0.008 + 499 * 0.012,
                             0.008 + 499 * 0.012 + 1e-6}}) {
    StepDeadlines deadlines;
    const double start = 3600.0;
    double now = start;
    for (int step = 0; step < 500; ++step) {
      const double remaining = deadlines.Remaining(now, 4.0 / 500);
      ASSERT_GE(remaining, 0.0) << c.name;
      if (remaining > 0) now += remaining + c.late;
      if (step < 499) now += c.work;
    }
    EXPECT_GE(now - start, c.least - 1e-9) << c.name;
    EXPECT_LE(now - start, c.most) << c.name;
  }
}

TEST(StepDeadlines, AnotherLengthOrAnotherWaitStartsAfresh) {
  StepDeadlines deadlines;
  EXPECT_DOUBLE_EQ(deadlines.Remaining(100.0, 0.01), 0.01);
  EXPECT_DOUBLE_EQ(deadlines.Remaining(100.03, 0.01), 0.0);    // late: due at 100.02 already
  EXPECT_NEAR(deadlines.Remaining(100.03, 0.01), 0.0, 1e-12);  // due at 100.03
  EXPECT_NEAR(deadlines.Remaining(100.03, 0.01), 0.01, 1e-12);
  // The same length worked out on a clock of binary fractions is the same run.
  EXPECT_NEAR(deadlines.Remaining(100.04, 0.01 + 1e-12), 0.01, 1e-9);
  // Another length: a new run from now.
  EXPECT_DOUBLE_EQ(deadlines.Remaining(200.0, 0.02), 0.02);
  EXPECT_NEAR(deadlines.Remaining(200.05, 0.02), 0.0, 1e-12);
  // A pause between: the next step waits its whole length again.
  deadlines.End();
  EXPECT_DOUBLE_EQ(deadlines.Remaining(200.05, 0.02), 0.02);
}

TEST(StepDeadlines, ARunGoesOnPastMidnight) {
  StepDeadlines deadlines;
  EXPECT_NEAR(deadlines.Remaining(86399.995, 0.01), 0.01, 1e-9);
  EXPECT_NEAR(deadlines.Remaining(0.005, 0.01), 0.01, 1e-9);  // 0.01 s after the start
  EXPECT_NEAR(deadlines.Remaining(0.030, 0.01), 0.0, 1e-9);   // late: due at 0.025
}

}  // namespace
}  // namespace laia::present
