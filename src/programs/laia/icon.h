// The window's icon: Laia and Tanky on a patch of the world map, one map cell to a square,
// in the world screen's colours (the same drawing as laia.svg, the desktop entry's icon).
#pragma once

#include <cstdint>
#include <vector>

namespace laia::platform::sdl {

inline constexpr int kIconCells = 16;
inline constexpr int kWindowIconScale = 4;  // pixels per cell of the window's icon

// The icon at `scale` pixels per cell, row after row, 0xAARRGGBB (transparent corners).
std::vector<std::uint32_t> WindowIcon(int scale);

}  // namespace laia::platform::sdl
