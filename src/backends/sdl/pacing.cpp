/*
 * Holds presents to a grid of whole periods counted from the epoch, so a late present does not
 * shift later ticks.
 */
#include "backends/sdl/pacing.h"

#include <algorithm>

namespace laia::platform::sdl {

// At least one clock unit, as NextTickAfter divides by the period.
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
  // With period 10 from epoch 0, 25 gives 30, and 30 gives 40.
  const auto ticks = (t - epoch_) / period_ + 1;
  return epoch_ + ticks * period_;
}

}  // namespace laia::platform::sdl
