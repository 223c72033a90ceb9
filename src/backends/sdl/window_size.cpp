#include "backends/sdl/window_size.h"

#include <algorithm>

namespace laia::platform::sdl {

Rect StartWindow(const Rect& usable, const Frame& frame) {
  const int frameWidth = frame.left + frame.right, frameHeight = frame.top + frame.bottom;
  const int n = std::max({std::min((usable.w - frameWidth) / 4, (usable.h - frameHeight) / 3),
                          kMinimumWindowWidth / 4, kMinimumWindowHeight / 3});
  Rect window{0, 0, 4 * n, 3 * n};
  window.x = usable.x + (usable.w - window.w - frameWidth) / 2 + frame.left;
  window.y = usable.y + (usable.h - window.h - frameHeight) / 2 + frame.top;
  return window;
}

}  // namespace laia::platform::sdl
