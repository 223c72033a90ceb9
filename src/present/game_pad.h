// Game pads, the same in the window (SDL's game controllers) and the page (the browser's
// Gamepad API): which button gives which key, and how the d-pad and the left stick walk.
//
// Buttons are named by their place on the pad, numbered as the browser's "standard" layout
// numbers them (0 the bottom face button, 12-15 the d-pad); the window maps SDL's names to
// these. A pad knows no letters, so each button stands for one key of the PC keyboard:
//   d-pad, left stick  walk (8 2 4 6), repeating while held
//   A (bottom)         Enter: goes on after a picture or a message, ends a battle command
//   B (right)          Backspace: takes back a digit of a battle command
//   X Y LB RB LT RT Back   the battle commands 1 to 7
//   Start, Guide       the help card (the window's and the page's own, never the game's)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "machine/backend.h"

namespace laia::present {

using platform::KeyEvent;

enum class PadButton : std::uint8_t {
  South = 0,  // A
  East = 1,   // B
  West = 2,   // X
  North = 3,  // Y
  LeftShoulder = 4,
  RightShoulder = 5,
  LeftTrigger = 6,
  RightTrigger = 7,
  Back = 8,
  Start = 9,
  LeftStick = 10,
  RightStick = 11,
  Up = 12,
  Down = 13,
  Left = 14,
  Right = 15,
  Guide = 16,
};
inline constexpr int kPadButtons = 17;

enum class PadAction : std::uint8_t {
  None,
  Key,   // presses `key` once per press
  Walk,  // presses `key` at once and again while held (see PadWalker)
  Help,  // opens or closes the help card
};

struct PadBinding {
  PadButton button;
  const char* label;  // as the help card names it ("A", "LB", "D-pad up")
  PadAction action;
  const char* key;  // the key script's name of the key it gives ("Enter", "1"); "" for none
};

// Every button of the standard layout, in the order of its numbers.
std::span<const PadBinding> PadBindings();
const PadBinding& PadBindingFor(PadButton button);
// The key a binding gives (nothing for None and Help).
std::optional<KeyEvent> PadKey(const PadBinding& binding);

// The stick counts as pushed beyond this share of its full travel; the triggers as pressed
// beyond this share of theirs.
inline constexpr double kStickDeadZone = 0.5;
inline constexpr double kTriggerPressed = 0.5;
// A held walk repeats after this, then at this pace (seconds): slow enough to stop on the
// cell one aims at, fast enough to cross the map.
inline constexpr double kWalkRepeatDelay = 0.4;
inline constexpr double kWalkRepeatPeriod = 0.16;

// The way the stick points: Up, Down, Left, Right (as the d-pad's buttons), or nothing in
// the dead zone. x to the right, y downwards, each -1..1; the axis pushed further wins.
std::optional<PadButton> StickDirection(double x, double y);

// The walking of one pad: the d-pad's four buttons and the stick, each held or not. The
// way walked is the one taken last among those held; a new way presses its digit at once,
// then repeats while held. Times are seconds on any steady clock.
class PadWalker {
 public:
  // A d-pad button (Up, Down, Left, Right) going down or up; the key to press now, if any.
  std::optional<KeyEvent> Button(PadButton direction, bool down, double now);
  // The stick's new position; the key to press now, if any.
  std::optional<KeyEvent> Stick(double x, double y, double now);
  // The repeat due at `now`, if one is (call again until nothing comes).
  std::optional<KeyEvent> Repeat(double now);
  // When the next repeat is due, if a way is held.
  std::optional<double> NextRepeat() const;
  // Lets go of everything (the pad was unplugged, the window lost the focus).
  void Release();

 private:
  struct Held {
    PadButton way;
    bool stick;  // held by the stick, not by a d-pad button
  };
  std::optional<KeyEvent> Take(PadButton way, bool stick, double now);
  std::optional<KeyEvent> Drop(bool stick, std::optional<PadButton> way, double now);

  std::vector<Held> held_;  // oldest first; the last one walks
  double nextRepeat_ = 0;
};

}  // namespace laia::present
