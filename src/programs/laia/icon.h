// The game's icon: the diamond of the last trade on a blue tile, drawn on a grid of 16 x 16
// squares in the world screen's colours, so that at 16 pixels every square is one pixel and
// nothing blurs into a blob; larger sizes blow each square up evenly. The window, the desktop
// entry (16 to 256 pixels and the SVG) and the page's favicon all show this one drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace laia::platform::sdl {

inline constexpr int kIconCells = 16;
inline constexpr int kWindowIconScale = 4;  // pixels per cell of the window's icon
// The sizes installed for the desktop, in pixels.
inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// The icon at `scale` pixels per cell, row after row, 0xAARRGGBB (transparent corners).
std::vector<std::uint32_t> WindowIcon(int scale);

// The same drawing as an SVG document, one square per cell, sharp at any size.
std::string IconSvg();

}  // namespace laia::platform::sdl
