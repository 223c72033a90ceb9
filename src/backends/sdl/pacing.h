// How often the window may show a new picture: at most once per display refresh.
//
// Presents happen on a grid of refresh ticks, at most one between two ticks. With a vsync
// that blocks, that is the display's own rate; where vsync does not block (software
// rendering under a virtual X server) the grid holds the rate down by itself. A picture
// that has to wait is shown at the next tick, so nothing waits longer than one refresh.
#pragma once

#include <chrono>

namespace laia::platform::sdl {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  FramePacer(Clock::time_point epoch, Clock::duration period);

  // The refresh period for a display of `hz` (60 when the display does not say).
  static Clock::duration PeriodFor(int hz);
  void SetPeriod(Clock::duration period);

  // The first tick strictly after `t`.
  Clock::time_point NextTickAfter(Clock::time_point t) const;
  bool MayPresent(Clock::time_point now) const { return now >= nextPresent_; }
  Clock::time_point NextPresent() const { return nextPresent_; }
  void Presented(Clock::time_point now) { nextPresent_ = NextTickAfter(now); }

 private:
  Clock::time_point epoch_;
  Clock::duration period_;
  Clock::time_point nextPresent_;
};

}  // namespace laia::platform::sdl
