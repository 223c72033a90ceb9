// How big the window starts.
#pragma once

namespace laia::platform::sdl {

// The whole multiple of 640x480 for the window at start: the largest k for which the window
// of 640k x 480k plus its decorations fits the desktop's usable area; at least 1.
int DefaultWindowScale(int usableWidth, int usableHeight, int decorationWidth,
                       int decorationHeight);

}  // namespace laia::platform::sdl
