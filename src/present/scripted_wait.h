// How long each wait of the game lasts when its keys come from a key script: the headless
// runner plays a script this way, and the recorder lets the player's keys in and runs the
// game's clock this way, so that the script it writes replays screen for screen.
//
// A wait lets at most this much of the game's clock pass without a key:
// - a timed wait (an animation step, the frame wait, the fatal path's delay) its own length,
//   one display frame when it has none, and it never takes a key;
// - a keyboard poll one display frame, or its own length when that is shorter;
// - a pause or the number input its own deadline, or no limit when it has none.
// Every wait but a timed one takes the script's next key.
#pragma once

#include <algorithm>

#include "machine/backend.h"

namespace laia::platform {

// The display's refresh, which paces a poll that finds no key.
inline constexpr int kFramesPerSecond = 60;
inline constexpr double kFrameSeconds = 1.0 / kFramesPerSecond;

// The longest a wait of `seconds` (negative: no length of its own) lets the clock run without
// a key, counted in T: `length(seconds)` gives a length of its own in T, `frame` is one
// display frame in T, and T{-1} means no limit. The headless runner counts exact units of
// its virtual clock, the recorder seconds.
template <typename T, typename Length>
constexpr T ScriptedWaitLimit(WaitReason reason, double seconds, T frame, Length length) {
  const bool ownLength = seconds >= 0;
  switch (reason) {
    case WaitReason::Timed:
      return ownLength ? length(seconds) : frame;
    case WaitReason::Poll:
      return ownLength ? std::min<T>(length(seconds), frame) : frame;
    case WaitReason::KeyPress:
      break;
  }
  return ownLength ? length(seconds) : T{-1};
}

// The same in seconds; -1 for no limit.
constexpr double ScriptedWaitLimit(WaitReason reason, double seconds) {
  return ScriptedWaitLimit(reason, seconds, kFrameSeconds, [](double s) { return s; });
}

// Whether the wait takes the script's next key (every wait but a timed one).
constexpr bool TakesScriptedKey(WaitReason reason) {
  return reason != WaitReason::Timed;
}

// With the script out of keys, whether the wait still goes on by itself for its limit rather
// than wait for a key that never comes: a timed wait, a poll while the buffer still holds
// keys, a pause with a deadline.
constexpr bool GoesOnWithoutKeys(WaitReason reason, bool limited, int keysWaiting) {
  switch (reason) {
    case WaitReason::Timed:
      return true;
    case WaitReason::Poll:
      return keysWaiting > 0;
    case WaitReason::KeyPress:
      break;
  }
  return limited;
}

}  // namespace laia::platform
