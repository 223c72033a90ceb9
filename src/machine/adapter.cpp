// The emulated VGA adapter: screen modes and their memory, the colour registers, the text
// cursor and teletype painting with its scroll area, circles, the mode 13h screen bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/backend.h"
#include "machine/cp437.h"
#include "machine/fonts/fonts.h"
#include "machine/machine_state.h"
#include "services/services.h"

namespace laia {
void PutScreenByte(std::uint32_t offset, std::uint8_t value) {
  const std::span<std::uint8_t> memory = PictureMemory();
  if (offset >= memory.size()) FatalError("Illegal function call", "PutScreenByte");
  memory[offset] = value;
}

std::span<std::uint8_t> PictureMemory() {
  platform::internal::Machine& m = platform::internal::M();
  if (m.mode != kPictureMode) return {};
  return m.pixels;
}

namespace platform::internal {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// The sixteen colours every mode starts with, as the adapter's BIOS loads them.
constexpr std::array<Rgb, 16> kSixteen = {{{0, 0, 0},
                                           {0, 0, 42},
                                           {0, 42, 0},
                                           {0, 42, 42},
                                           {42, 0, 0},
                                           {42, 0, 42},
                                           {42, 21, 0},
                                           {42, 42, 42},
                                           {21, 21, 21},
                                           {21, 21, 63},
                                           {21, 63, 21},
                                           {21, 63, 63},
                                           {63, 21, 21},
                                           {63, 21, 63},
                                           {63, 63, 21},
                                           {63, 63, 63}}};

constexpr std::array<std::uint8_t, 16> kGreyRamp = {0,  5,  8,  11, 14, 17, 20, 24,
                                                    28, 32, 36, 40, 45, 50, 56, 63};

// Entries 32-247 of the BIOS's 256-colour palette are nine ramps of 24 hues: three
// intensities (brightest component 63, 28 or 16) times three saturations (the other
// components start from 0, from about half, or from about three quarters of the brightest).
// Each ramp uses five component levels, floor to brightest, and walks once round the colour
// wheel, blue -> magenta -> red -> yellow -> green -> cyan -> back towards blue, moving one
// component by one level per step:
//   (lo,lo,hi) R rises to hi, then B falls to lo, G rises to hi, R falls to lo, B rises to
//   hi, G falls — 4 steps each, 24 hues.
// The levels per ramp (the BIOS's own rounding of the quarter points):
constexpr std::array<std::array<std::uint8_t, 5>, 9> kRampLevels = {{
    {0, 16, 31, 47, 63},   // bright, full colour
    {31, 39, 47, 55, 63},  // bright, half saturation
    {45, 49, 54, 58, 63},  // bright, pastel
    {0, 7, 14, 21, 28},    // medium
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},  // dark
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

// Hue h of a ramp as level numbers (0..4) of red, green, blue.
std::array<int, 3> HueLevels(int h) {
  const int step = h % 4;
  switch (h / 4) {
    case 0:
      return {step, 0, 4};  // red rises
    case 1:
      return {4, 0, 4 - step};  // blue falls
    case 2:
      return {4, step, 0};  // green rises
    case 3:
      return {4 - step, 4, 0};  // red falls
    case 4:
      return {0, 4, step};  // blue rises
    default:
      return {0, 4 - step, 4};  // green falls
  }
}

std::array<Rgb, 256> MakeDefaultPalette() {
  std::array<Rgb, 256> p{};
  for (int i = 0; i < 16; ++i) p[i] = kSixteen[i];
  for (int i = 0; i < 16; ++i) p[16 + i] = {kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]};
  for (int ramp = 0; ramp < 9; ++ramp) {
    for (int h = 0; h < 24; ++h) {
      const auto levels = HueLevels(h);
      Rgb& entry = p[32 + ramp * 24 + h];
      for (int c = 0; c < 3; ++c) entry[c] = kRampLevels[ramp][levels[c]];
    }
  }
  // 248-255 stay black.
  return p;
}

const std::array<Rgb, 256>& DefaultPalette() {
  static const std::array<Rgb, 256> palette = MakeDefaultPalette();
  return palette;
}

int LargestColour() {
  return M().mode == kPictureMode ? 255 : 15;
}

[[noreturn]] void IllegalCall(std::string_view place) {
  FatalError("Illegal function call", place);
}

void ClearAll() {
  Machine& m = M();
  std::fill(m.pixels.begin(), m.pixels.end(), std::uint8_t{0});
  std::fill(m.textGrid.begin(), m.textGrid.end(), std::uint8_t{0});
  m.cursorRow = 1;
  m.cursorColumn = 1;
}

// The three modes' screens and text grids. The last row of each lies outside the scroll area.
struct ModeGeometry {
  int mode, width, height, textRows, textColumns, cellHeight;
};
constexpr std::array<ModeGeometry, 3> kModes{{
    {kTextMode, 640, 400, 25, 80, 16},
    {kWorldMode, 640, 480, 30, 80, 16},
    {kPictureMode, 320, 200, 25, 40, 8},
}};

// Sets the mode's geometry, memory, colours and cursor, as the BIOS mode set does.
void EnterMode(int mode) {
  Machine& m = M();
  const ModeGeometry& g = *std::find_if(kModes.begin(), kModes.end(),
                                        [&](const ModeGeometry& k) { return k.mode == mode; });
  m.mode = mode;
  m.width = g.width;
  m.height = g.height;
  m.textRows = g.textRows;
  m.textColumns = g.textColumns;
  m.cellHeight = g.cellHeight;
  m.scrollBottom = g.textRows - 1;
  m.pixels.assign(static_cast<std::size_t>(m.width) * m.height, 0);
  m.textGrid.assign(static_cast<std::size_t>(m.textRows) * m.textColumns, 0);
  m.palette = DefaultPalette();
  m.textColour = 15;
  m.colourIndex = 0;
  m.colourComponent = 0;
  m.cursorRow = 1;
  m.cursorColumn = 1;
}

std::size_t GridIndex(int row, int column) {
  return static_cast<std::size_t>(row - 1) * M().textColumns + (column - 1);
}

bool IsControlCode(std::uint8_t b) {
  return b == 0x07 || (b >= 0x09 && b <= 0x0D) || (b >= 0x1C && b <= 0x1F);
}

// Paints a whole cell: glyph pixels in `colour`, the rest in colour 0.
void PaintCell(int row, int column, std::uint8_t glyph, int colour) {
  Machine& m = M();
  const int x0 = (column - 1) * 8;
  const int y0 = (row - 1) * m.cellHeight;
  const auto ink = static_cast<std::uint8_t>(colour);
  for (int gy = 0; gy < m.cellHeight; ++gy) {
    const std::uint8_t bits = m.cellHeight == 8 ? kFont8x8[glyph][gy] : kFont8x16[glyph][gy];
    std::uint8_t* line = m.pixels.data() + static_cast<std::size_t>(y0 + gy) * m.width + x0;
    for (int gx = 0; gx < 8; ++gx) line[gx] = (bits & (0x80 >> gx)) != 0 ? ink : 0;
  }
}

// Moves the scroll area up one text row; its freed bottom row becomes colour 0.
void ScrollUp() {
  Machine& m = M();
  const std::size_t rowBytes = static_cast<std::size_t>(m.width) * m.cellHeight;
  const std::size_t areaRows = static_cast<std::size_t>(m.scrollBottom);
  std::memmove(m.pixels.data(), m.pixels.data() + rowBytes, (areaRows - 1) * rowBytes);
  std::memset(m.pixels.data() + (areaRows - 1) * rowBytes, 0, rowBytes);
  const std::size_t gridRow = static_cast<std::size_t>(m.textColumns);
  std::memmove(m.textGrid.data(), m.textGrid.data() + gridRow, (areaRows - 1) * gridRow);
  std::memset(m.textGrid.data() + (areaRows - 1) * gridRow, 0, gridRow);
  ++m.scrollCount;
}

std::string ModeName(int mode) {
  char name[8];
  std::snprintf(name, sizeof name, "%02Xh", static_cast<unsigned>(mode) & 0xFFu);
  return name;
}

// One item of PrintText or PrintNumber, with the wrap rule in front of it.
void PrintItem(std::string_view item) {
  Machine& m = M();
  if (m.cursorColumn > 1 &&
      m.cursorColumn - 1 + static_cast<long long>(item.size()) > m.textColumns) {
    EndLine();
  }
  bool noted = false;
  auto noteHere = [&] {
    Note("text " + std::to_string(m.cursorRow) + " " + std::to_string(m.cursorColumn) + " " +
         Cp437ToUtf8(item));
    noted = true;
  };
  for (char c : item) {
    const auto b = static_cast<std::uint8_t>(c);
    if (IsControlCode(b)) continue;
    if (m.cursorColumn > m.textColumns) EndLine();
    if (!noted) noteHere();
    PaintCell(m.cursorRow, m.cursorColumn, b, m.textColour);
    m.textGrid[GridIndex(m.cursorRow, m.cursorColumn)] = b;
    ++m.cursorColumn;
  }
  if (!noted && !item.empty()) noteHere();
}

}  // namespace

void ResetAdapter() {
  EnterMode(kTextMode);
  M().scrollCount = 0;
}

void EndLine() {
  Machine& m = M();
  m.cursorColumn = 1;
  if (m.cursorRow >= m.scrollBottom) {
    m.cursorRow = m.scrollBottom;
    ScrollUp();
  } else {
    ++m.cursorRow;
  }
}

bool PaintByteAtCursor(std::uint8_t byte) {
  Machine& m = M();
  if (IsControlCode(byte)) return false;
  if (m.cursorColumn > m.textColumns) EndLine();
  PaintCell(m.cursorRow, m.cursorColumn, byte, m.textColour);
  m.textGrid[GridIndex(m.cursorRow, m.cursorColumn)] = byte;
  ++m.cursorColumn;
  return true;
}

void BlankCell(int row, int column) {
  Machine& m = M();
  if (row < 1 || row > m.textRows || column < 1 || column > m.textColumns) return;
  PaintCell(row, column, 0x20, 0);
  m.textGrid[GridIndex(row, column)] = 0;
}

}  // namespace platform::internal

namespace platform {

ScreenView CurrentScreen() {
  const internal::Machine& m = internal::M();
  return ScreenView{m.mode, m.width, m.height, m.pixels.data(), &m.palette};
}

int TextRows() {
  return internal::M().textRows;
}
int TextColumns() {
  return internal::M().textColumns;
}

std::uint8_t TextCell(int row, int column) {
  const internal::Machine& m = internal::M();
  if (row < 1 || row > m.textRows || column < 1 || column > m.textColumns) return 0;
  return m.textGrid[static_cast<std::size_t>(row - 1) * m.textColumns + (column - 1)];
}

}  // namespace platform

using platform::internal::M;

void SetScreenMode(int mode) {
  if (mode != kTextMode && mode != kWorldMode && mode != kPictureMode) {
    platform::internal::IllegalCall("SetScreenMode");
  }
  if (mode == M().mode) return;
  platform::internal::EnterMode(mode);
  platform::internal::Note("mode " + platform::internal::ModeName(mode));
}

void ClearScreen() {
  platform::internal::ClearAll();
}

void SetCursor(std::int16_t row, std::int16_t column) {
  auto& m = M();
  if (row < 1 || row > m.textRows || column < 1 || column > m.textColumns) {
    platform::internal::IllegalCall("SetCursor");
  }
  m.cursorRow = row;
  m.cursorColumn = column;
}

void SetTextColour(std::int16_t colour) {
  if (colour < 0 || colour > platform::internal::LargestColour()) {
    platform::internal::IllegalCall("SetTextColour");
  }
  M().textColour = colour;
}

void PrintText(std::string_view text, bool endLine) {
  platform::internal::PrintItem(text);
  if (endLine) platform::internal::EndLine();
}

void PrintNumber(std::int16_t value) {
  const int v = value;
  std::string form = v < 0 ? "-" : " ";
  form += std::to_string(v < 0 ? -v : v);
  form += ' ';
  platform::internal::PrintItem(form);
}

void DrawCircle(std::int16_t centreX, std::int16_t centreY, float radius, std::int16_t colour) {
  auto& m = M();
  // The adapter's text mode has no pixels to draw into.
  if (m.mode == kTextMode || !std::isfinite(radius) || radius > 32767.0f || radius < -32768.0f ||
      colour < 0) {
    platform::internal::IllegalCall("DrawCircle");
  }
  const long long r = std::llround(radius);  // halves away from zero
  const int ink = m.mode == kPictureMode ? (colour & 0xFF) : std::min<int>(colour, 15);
  const bool flatten = m.mode == kPictureMode;
  // The picture screen's pixels are 1.2 times as tall as wide: 213/256 keeps it round.
  auto aspect = [flatten](long long v) { return flatten ? (213 * v + 128) >> 8 : v; };
  const long long w = m.width;
  const long long h = m.height;
  auto plot = [&](long long x, long long y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    m.pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(ink);
  };
  const long long cx = centreX;
  const long long cy = centreY;
  long long x = 0;
  long long y = r;
  long long d = 1 - r;
  for (;;) {
    const long long ay = aspect(y);
    const long long ax = aspect(x);
    plot(cx + x, cy + ay);
    plot(cx - x, cy + ay);
    plot(cx + x, cy - ay);
    plot(cx - x, cy - ay);
    plot(cx + y, cy + ax);
    plot(cx - y, cy + ax);
    plot(cx + y, cy - ax);
    plot(cx - y, cy - ax);
    if (x >= y) break;
    if (d >= 0) {
      d += 2 - 2 * y;
      --y;
    }
    d += 2 * x + 3;
    ++x;
  }
}

void SetColourIndex(std::int16_t index) {
  if (index < 0 || index > 255) platform::internal::IllegalCall("SetColourIndex");
  M().colourIndex = index;
  M().colourComponent = 0;
}

namespace {

// A byte goes out to port 3C9h; the colour converter keeps its low six bits, and after blue
// the index moves on to the next entry.
void TakeColourComponent(platform::internal::Machine& m, int& index, int& component,
                         std::uint8_t value) {
  m.palette[static_cast<std::size_t>(index)][static_cast<std::size_t>(component)] =
      static_cast<std::uint8_t>(value & 0x3F);
  if (++component == 3) {
    component = 0;
    index = (index + 1) & 0xFF;
  }
}

}  // namespace

void PutColourComponent(std::int16_t value) {
  if (value < 0 || value > 255) platform::internal::IllegalCall("PutColourComponent");
  auto& m = M();
  TakeColourComponent(m, m.colourIndex, m.colourComponent, static_cast<std::uint8_t>(value));
}

void PutColourComponents(std::span<const std::uint8_t> values) {
  auto& m = M();
  // The index and component in locals while the palette's bytes are written, which the
  // compiler would otherwise have to assume may overwrite them.
  int index = m.colourIndex;
  int component = m.colourComponent;
  for (const std::uint8_t value : values) TakeColourComponent(m, index, component, value);
  m.colourIndex = index;
  m.colourComponent = component;
}

}  // namespace laia
