// Where the window starts, and how small it may become.
#pragma once

#include "present/placement.h"

namespace laia::platform::sdl {

using present::Rect;

// The window's decorations (title bar, borders) in pixels, as the window manager draws them.
struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The smallest window the game allows: 320x240, a quarter of the world screen.
inline constexpr int kMinimumWindowWidth = 320;
inline constexpr int kMinimumWindowHeight = 240;

// The window at start, its drawable area in desktop coordinates: the largest 4n x 3n for
// which the window with its frame fits the desktop's usable area (at least 320x240), placed
// so that the framed window is centred on that area (the odd pixel to the right or bottom).
Rect StartWindow(const Rect& usable, const Frame& frame);

}  // namespace laia::platform::sdl
