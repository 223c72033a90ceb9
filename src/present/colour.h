// What the adapter's DAC sends to the monitor for a colour register: each 6-bit component as
// the 8-bit value a window, a page or a picture file wants.
#pragma once

#include <cstdint>

namespace laia::present {

// value * 255 / 63, rounded. Only the low six bits count, as in the DAC.
constexpr std::uint8_t Expand6(std::uint8_t value) {
  const unsigned v = value & 0x3Fu;
  return static_cast<std::uint8_t>((v * 255u + 31u) / 63u);
}

}  // namespace laia::present
