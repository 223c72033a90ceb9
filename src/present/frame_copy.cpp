/*
 * Keeps a copy of the last screen and turns its colour indices into 32-bit pixels. Update comes
 * first and tells the host whether there is anything new to convert. ToArgb and ToRgba read only
 * the copy, so the screen's own memory is not needed after Update.
 */
#include "present/frame_copy.h"

#include <algorithm>
#include <cstring>

namespace laia::present {

bool FrameCopy::Update(const ScreenView& screen) {
  const int width = std::max(0, screen.width);
  const int height = std::max(0, screen.height);
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  bool same = mode_ == screen.mode && width_ == width && height_ == height;
  // The bytes are compared only when the sizes agree, because pixels_ then holds exactly `size`
  // bytes.
  if (same) {
    same = screen.pixels != nullptr
               ? std::memcmp(pixels_.data(), screen.pixels, size) == 0
               : std::all_of(pixels_.begin(), pixels_.end(), [](std::uint8_t b) { return b == 0; });
  }
  // A screen without colour registers cannot differ in them.
  if (same && screen.palette != nullptr) same = *screen.palette == palette_;
  if (same) return false;

  mode_ = screen.mode;
  width_ = width;
  height_ = height;
  if (screen.pixels != nullptr) {
    pixels_.assign(screen.pixels, screen.pixels + size);
  } else {
    pixels_.assign(size, 0);
  }
  if (screen.palette != nullptr) palette_ = *screen.palette;
  return true;
}

void FrameCopy::ToArgb(std::uint32_t* out, int pitch) const {
  // Each register is converted once, not once per pixel: 63, 0, 0 becomes 0xFFFF0000.
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = 0xFF000000u | std::uint32_t{Expand6(palette_[i][0])} << 16 |
                 std::uint32_t{Expand6(palette_[i][1])} << 8 | Expand6(palette_[i][2]);
  }
  auto* row = reinterpret_cast<std::uint8_t*>(out);
  const std::uint8_t* source = pixels_.data();
  for (int y = 0; y < height_; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(row);
    for (int x = 0; x < width_; ++x) line[x] = colours[source[x]];
    source += width_;
    // The pitch counts bytes and may exceed width_ * 4, hence the byte pointer.
    row += pitch;
  }
}

void FrameCopy::ToRgba(std::uint8_t* out) const {
  std::array<std::array<std::uint8_t, 4>, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {Expand6(palette_[i][0]), Expand6(palette_[i][1]), Expand6(palette_[i][2]), 255};
  }
  for (const std::uint8_t p : pixels_) {
    std::memcpy(out, colours[p].data(), 4);
    out += 4;
  }
}

}  // namespace laia::present
