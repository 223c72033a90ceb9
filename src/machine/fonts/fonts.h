// The adapter's built-in code page 437 fonts, compiled in so every build paints the same
// pixels. Row r of glyph g is one byte; bit 7 is the leftmost pixel.
#pragma once

#include <cstdint>

namespace laia::platform {

extern const std::uint8_t kFont8x16[256][16];  // world screen and text mode
extern const std::uint8_t kFont8x8[256][8];    // picture screen

}  // namespace laia::platform
