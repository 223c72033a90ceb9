// What the adapter's DAC sends to the monitor: the last screen a window or page showed,
// kept so that a wait that finds the adapter unchanged (the world loop redraws the same map
// many times a second) costs no conversion and no upload, and turned into 8-bit RGB.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/backend.h"
#include "present/colour.h"

namespace laia::present {

using platform::ScreenView;

class FrameCopy {
 public:
  // Copies `screen` when it differs from the copy in mode, size, pixels or colour registers;
  // returns whether it did. A screen without pixels is treated as black of its size.
  bool Update(const ScreenView& screen);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Mode() const { return mode_; }

  // Writes the copy as 0xFFRRGGBB words, `pitch` bytes from one row to the next (a window
  // texture).
  void ToArgb(std::uint32_t* out, int pitch) const;

  // Writes the copy as Width() * Height() * 4 bytes of red, green, blue and 255, row after
  // row (a canvas's ImageData).
  void ToRgba(std::uint8_t* out) const;

 private:
  int mode_ = -1;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::array<std::array<std::uint8_t, 3>, 256> palette_{};
};

}  // namespace laia::present
