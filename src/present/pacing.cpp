#include "present/pacing.h"

#include <algorithm>
#include <cmath>

namespace laia::present {

FramePacer::FramePacer(Clock::time_point epoch, Clock::duration period)
    : epoch_(epoch), period_(std::max(period, Clock::duration(1))), nextPresent_(epoch) {}

FramePacer::Clock::duration FramePacer::PeriodFor(int hz) {
  if (hz <= 0) hz = 60;
  // Rounded up, so the grid is never finer than the display.
  return std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

void FramePacer::SetPeriod(Clock::duration period) {
  period_ = std::max(period, Clock::duration(1));
}

FramePacer::Clock::time_point FramePacer::NextTickAfter(Clock::time_point t) const {
  if (t < epoch_) return epoch_;
  const auto ticks = (t - epoch_) / period_ + 1;
  return epoch_ + ticks * period_;
}

double StepDeadlines::Remaining(double now, double length) {
  constexpr double kSecondsPerDay = 86400.0;
  // The same length within a microsecond: the game works its lengths out on a clock that is
  // a sum of binary fractions.
  if (!active_ || std::abs(length - length_) > 1e-6) {
    active_ = true;
    start_ = now;
    length_ = length;
    steps_ = 0;
  }
  ++steps_;
  double passed = now - start_;
  if (passed < 0) passed += kSecondsPerDay;  // past midnight
  return std::max(0.0, static_cast<double>(steps_) * length_ - passed);
}

}  // namespace laia::present
