/*
 * Picks the starting window scale from the tighter desktop dimension.
 */
#include "backends/sdl/window_size.h"

#include <algorithm>

namespace laia::platform::sdl {

int DefaultWindowScale(int usableWidth, int usableHeight, int decorationWidth,
                       int decorationHeight) {
  const int k =
      std::min((usableWidth - decorationWidth) / 640, (usableHeight - decorationHeight) / 480);
  // k is below 1 when even 640x480 does not fit.
  return std::max(1, k);
}

}  // namespace laia::platform::sdl
