// Where the adapter's picture goes inside a window or a page's canvas.
//
// A VGA monitor shows every mode on the same 4:3 tube: 640x480 with square pixels, 320x200
// and the 640x400 text mode with pixels 1.2 times as tall as wide. The window and the page
// copy that: the picture fills the largest exact 4:3 rectangle of the drawable area, centred
// on black. To keep the pixels sharp and every row the same height, it is first blown up by a
// whole factor (nearest neighbour) and then brought down once, smoothly, to that rectangle.
#pragma once

namespace laia::present {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct ImagePlacement {
  Rect image;       // where the picture lands in the drawable area, exactly 4:3
  int upscale = 1;  // whole factor of the sharp step; 1 when the picture is already big enough
  friend bool operator==(const ImagePlacement&, const ImagePlacement&) = default;
};

// The placement of a screenWidth x screenHeight picture in an outputWidth x outputHeight
// drawable area (pixels, not points). The image is 4n x 3n for the largest n that fits (n = 0
// when the area is smaller than 4x3), centred with the odd pixel, if any, on the right or
// bottom. The upscale is the smallest whole factor for which the blown-up picture is at least
// as wide and as tall as the image, so the smooth step only ever shrinks.
ImagePlacement PlaceImage(int outputWidth, int outputHeight, int screenWidth, int screenHeight);

}  // namespace laia::present
