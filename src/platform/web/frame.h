// The last screen the page was given, as the RGBA bytes a canvas ImageData holds. The world
// loop presents the same map many times a second; only a screen that differs from the last
// one in mode, size, pixels or colour registers is converted again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/backend.h"

namespace laia::platform::web {

// The VGA DAC's 6-bit value as an 8-bit one: value * 255 / 63, rounded. Only the low six
// bits count, as in the DAC.
constexpr std::uint8_t Expand6(std::uint8_t value) {
  const unsigned v = value & 0x3Fu;
  return static_cast<std::uint8_t>((v * 255u + 31u) / 63u);
}

class RgbaFrame {
 public:
  // Converts `screen` when it differs from the last one converted; returns whether it did.
  // A screen without pixels is black of its size; one without colour registers keeps the
  // registers of the last screen.
  bool Update(const ScreenView& screen);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Mode() const { return mode_; }

  // Width * height * 4 bytes, red, green, blue, 255 per pixel, row after row.
  const std::uint8_t* Rgba() const { return rgba_.data(); }

 private:
  int mode_ = -1;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::array<std::array<std::uint8_t, 3>, 256> palette_{};
  std::vector<std::uint8_t> rgba_;
};

}  // namespace laia::platform::web
