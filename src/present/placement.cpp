/*
 * Works in whole numbers throughout: a single unit count sets both sides of the image, which keeps
 * it exactly 4:3.
 */
#include "present/placement.h"

#include <algorithm>

namespace laia::present {

namespace {

// Rounds up for a >= 0 and b > 0: 932 over 320 gives 3.
int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

}  // namespace

ImagePlacement PlaceImage(int outputWidth, int outputHeight, int screenWidth, int screenHeight) {
  ImagePlacement placement;
  // An area of 1000 x 700 gives n = 233, an image of 932 x 699 at (34, 0), and for a 320 x 200
  // screen an upscale of max(3, 4) = 4.
  const int n = std::max(0, std::min(outputWidth / 4, outputHeight / 3));
  placement.image.w = 4 * n;
  placement.image.h = 3 * n;
  placement.image.x = std::max(0, (outputWidth - placement.image.w) / 2);
  placement.image.y = std::max(0, (outputHeight - placement.image.h) / 2);
  if (screenWidth > 0 && screenHeight > 0) {
    placement.upscale = std::max(
        {1, CeilDiv(placement.image.w, screenWidth), CeilDiv(placement.image.h, screenHeight)});
  }
  return placement;
}

}  // namespace laia::present
