/*
 * Fits a 4:3 image into an output and a starting window into a usable area, both sized 4n by 3n to
 * keep the ratio exact.
 */
#include "present/scaling.h"

#include <algorithm>

namespace laia::platform::sdl {

namespace {

int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

}  // namespace

ImagePlacement PlaceImage(int outputWidth, int outputHeight, int screenWidth, int screenHeight) {
  ImagePlacement placement;
  const int n = std::max(0, std::min(outputWidth / 4, outputHeight / 3));
  placement.image.w = 4 * n;
  placement.image.h = 3 * n;
  placement.image.x = std::max(0, (outputWidth - placement.image.w) / 2);
  placement.image.y = std::max(0, (outputHeight - placement.image.h) / 2);
  if (screenWidth > 0 && screenHeight > 0) {
    // The smallest whole factor that covers the image both ways: 320x200 in 1920x1080 gives a
    // 1440x1080 image, factors 5 and 6, so 6.
    placement.upscale = std::max(
        {1, CeilDiv(placement.image.w, screenWidth), CeilDiv(placement.image.h, screenHeight)});
  }
  return placement;
}

Rect StartWindow(const Rect& usable, const Frame& frame) {
  const int frameWidth = frame.left + frame.right, frameHeight = frame.top + frame.bottom;
  // The minimum size wins even when the usable area is smaller.
  const int n = std::max({std::min((usable.w - frameWidth) / 4, (usable.h - frameHeight) / 3),
                          kMinimumWindowWidth / 4, kMinimumWindowHeight / 3});
  Rect window{0, 0, 4 * n, 3 * n};
  // Centres window and frame together, then steps inside the frame.
  window.x = usable.x + (usable.w - window.w - frameWidth) / 2 + frame.left;
  window.y = usable.y + (usable.h - window.h - frameHeight) / 2 + frame.top;
  return window;
}

}  // namespace laia::platform::sdl
