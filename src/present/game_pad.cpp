/*
 * Turns pad buttons and stick positions into PC keys through one table of bindings. The d-pad and
 * the stick feed one list of held ways, newest last: taking a way presses its digit and sets the
 * shared repeat deadline, and Repeat presses the last way's digit again once that has passed.
 * Times come from the caller and must all be from the same clock.
 */
#include "present/game_pad.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "present/pc_keyboard.h"

namespace laia::present {

namespace {

using B = PadButton;
using A = PadAction;

// PadBindingFor uses the button's number as the index, so the rows must stay in the enum's order:
// Start is 9 and sits in the tenth row.
constexpr std::array<PadBinding, kPadButtons> kBindings{{
    {B::South, "A", A::Key, "Enter"},
    {B::East, "B", A::Key, "Backspace"},
    {B::West, "X", A::Key, "1"},
    {B::North, "Y", A::Key, "2"},
    {B::LeftShoulder, "LB", A::Key, "3"},
    {B::RightShoulder, "RB", A::Key, "4"},
    {B::LeftTrigger, "LT", A::Key, "5"},
    {B::RightTrigger, "RT", A::Key, "6"},
    {B::Back, "Back", A::Key, "7"},
    {B::Start, "Start", A::Help, ""},
    {B::LeftStick, "left stick press", A::None, ""},
    {B::RightStick, "right stick press", A::None, ""},
    {B::Up, "D-pad up", A::Walk, "8"},
    {B::Down, "D-pad down", A::Walk, "2"},
    {B::Left, "D-pad left", A::Walk, "4"},
    {B::Right, "D-pad right", A::Walk, "6"},
    {B::Guide, "Guide", A::Help, ""},
}};

bool IsWay(PadButton b) {
  return b == B::Up || b == B::Down || b == B::Left || b == B::Right;
}

}  // namespace

std::span<const PadBinding> PadBindings() {
  return kBindings;
}

const PadBinding& PadBindingFor(PadButton button) {
  return kBindings[static_cast<std::size_t>(button)];
}

std::optional<KeyEvent> PadKey(const PadBinding& binding) {
  if (binding.action != A::Key && binding.action != A::Walk) return std::nullopt;
  return ScriptKey(binding.key);
}

std::optional<PadButton> StickDirection(double x, double y) {
  // Comparisons with NaN are false, so without this test one could slip past the dead zone and
  // come out as a way.
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  if (std::max(std::abs(x), std::abs(y)) < kStickDeadZone) return std::nullopt;
  // A tie goes to the vertical axis: (0.6, 0.6) is Down, (0.7, -0.6) is Right.
  if (std::abs(x) > std::abs(y)) return x > 0 ? B::Right : B::Left;
  return y > 0 ? B::Down : B::Up;
}

std::optional<KeyEvent> PadWalker::Take(PadButton way, bool stick, double now) {
  held_.push_back({way, stick});
  nextRepeat_ = now + kWalkRepeatDelay;
  return PadKey(PadBindingFor(way));
}

std::optional<KeyEvent> PadWalker::Drop(bool stick, std::optional<PadButton> way, double now) {
  // Must be worked out before the erase. The stick has at most one entry, so its way need not
  // match.
  const bool wasWalking =
      !held_.empty() && held_.back().stick == stick && (stick || held_.back().way == way);
  std::erase_if(held_, [&](const Held& h) { return h.stick == stick && (stick || h.way == way); });
  // The way held before takes over without a step of its own, after the first delay.
  if (wasWalking && !held_.empty()) nextRepeat_ = now + kWalkRepeatDelay;
  return std::nullopt;
}

std::optional<KeyEvent> PadWalker::Button(PadButton direction, bool down, double now) {
  if (!IsWay(direction)) return std::nullopt;
  const bool already = std::any_of(held_.begin(), held_.end(),
                                   [&](const Held& h) { return !h.stick && h.way == direction; });
  if (down) return already ? std::nullopt : Take(direction, false, now);
  return Drop(false, direction, now);
}

std::optional<KeyEvent> PadWalker::Stick(double x, double y, double now) {
  const std::optional<PadButton> way = StickDirection(x, y);
  const auto held = std::find_if(held_.begin(), held_.end(), [](const Held& h) { return h.stick; });
  if (held != held_.end() && way && held->way == *way) return std::nullopt;  // still that way
  // The old way goes first, which keeps the stick to one entry; `held` is not valid after this.
  if (held != held_.end()) Drop(true, std::nullopt, now);
  if (!way) return std::nullopt;
  return Take(*way, true, now);
}

std::optional<KeyEvent> PadWalker::Repeat(double now) {
  if (held_.empty() || now < nextRepeat_) return std::nullopt;
  // Counts from the due time, not from `now`, so late calls do not slow the walk: due at 10.40 and
  // called at 10.45, the next is 10.56.
  nextRepeat_ += kWalkRepeatPeriod;
  // After a long stall (a picture being decoded) the walk goes on at its pace, without a
  // burst of the steps missed.
  if (nextRepeat_ <= now) nextRepeat_ = now + kWalkRepeatPeriod;
  return PadKey(PadBindingFor(held_.back().way));
}

std::optional<double> PadWalker::NextRepeat() const {
  if (held_.empty()) return std::nullopt;
  return nextRepeat_;
}

void PadWalker::Release() {
  // The old deadline may stay: it is not read while the list is empty, and Take sets a new one.
  held_.clear();
}

}  // namespace laia::present
