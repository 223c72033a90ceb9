// How the window and the page keep the game's pace on a real clock.
//
// FramePacer: how often a new picture may be shown, at most once per display refresh.
// Presents happen on a grid of refresh ticks, at most one between two ticks. With a vsync
// that blocks, that is the display's own rate; where vsync does not block (software
// rendering under a virtual X server) the grid holds the rate down by itself. A picture
// that has to wait is shown at the next tick, so nothing waits longer than one refresh.
//
// StepDeadlines: the real waits of an animation whose steps the game's clock sees as exact
// (the recorder's clock, which leaves drawing and late timers out). Step k of a run of
// timed waits of one length is due k lengths after the run began, however late the steps
// before it ended: a timer that fires late or a busy machine does not push back the steps
// after it, and a step already due waits no more, so the animation ends on time. A wait of
// another length, or any other wait (End), starts the next run afresh.
#pragma once

#include <chrono>
#include <cstdint>

namespace laia::present {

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

class StepDeadlines {
 public:
  // A timed wait of `length` seconds that begins at `now` (a backend's clock, seconds since
  // midnight): the real seconds still to wait until its deadline, 0 when it is due already.
  double Remaining(double now, double length);
  // Any wait but a timed one: the run, if one went on, is over.
  void End() { active_ = false; }

 private:
  bool active_ = false;
  double start_ = 0;   // the clock when the run's first step began
  double length_ = 0;  // seconds per step
  std::int64_t steps_ = 0;
};

}  // namespace laia::present
