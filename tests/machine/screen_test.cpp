// Screen services: modes, the wrap and scroll rules of text painting, numbers, the text
// grid, whole-cell painting, circles, colour registers and the limits that end the program.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fake_backend.h"
#include "machine/fonts/fonts.h"

namespace laia::platform::testing {
namespace {

using ScreenTest = MachineTest;

// The alphabet repeats every 26 bytes, which divides neither 40 nor 80, so each new screen row
// starts on another letter: in an 80-column mode the second row of a long item starts at index 80,
// and 80 % 26 = 2 gives 'C'. A row painted twice or at the wrong offset therefore shows up.
std::string Letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
  return s;
}

// Rows and columns count from 1. endColumn may be one past the last column, such as 81 of 80, when
// an item fills its row exactly and the move to the next row is still pending.
struct WrapCase {
  const char* name;
  int mode;
  int row, column;  // cursor before
  int length;       // of the item
  bool endLine;
  int firstRow, firstColumn;  // where its first byte lands
  int endRow, endColumn;      // cursor after
};

class WrapRule : public ScreenTest, public ::testing::WithParamInterface<WrapCase> {};

// Checks one printed item three ways: the backend's note gives its starting cell, the text grid
// gives the cell of each byte, and a one-byte probe printed afterwards gives the resting place of
// the cursor.
TEST_P(WrapRule, ItemLandsWhereTheRuleSays) {
  const WrapCase& c = GetParam();
  SetScreenMode(c.mode);
  SetCursor(static_cast<std::int16_t>(c.row), static_cast<std::int16_t>(c.column));
  const std::string text = Letters(c.length);
  // A mode switch leaves a note of its own, so the list is emptied here for the count below to see
  // only what PrintText reports.
  fake.notes.clear();
  PrintText(text, c.endLine);

  // One item makes one note even when it covers several rows, and the note carries the whole text
  // with the position of its first byte.
  ASSERT_EQ(fake.notes.size(), 1u);
  EXPECT_EQ(fake.notes[0], "text " + std::to_string(c.firstRow) + " " +
                               std::to_string(c.firstColumn) + " " + text);
  // Walk the item over the grid from its first cell, row by row.
  int row = c.firstRow, column = c.firstColumn;
  for (char ch : text) {
    // The step to the next row comes before the cell is read, so TextCell is not asked for a
    // column past the last one. For 170 bytes from (10, 1) the walk covers 80, 80 and 10 cells and
    // stops at row 12, column 11.
    if (column > TextColumns()) {
      ++row;
      column = 1;
    }
    ASSERT_EQ(TextCell(row, column), static_cast<std::uint8_t>(ch)) << row << "," << column;
    ++column;
  }
  // The cursor: one more item of one byte shows where it stands.
  fake.notes.clear();
  PrintText("#", false);
  int expectRow = c.endRow, expectColumn = c.endColumn;
  // A full row does not move the cursor down until another byte arrives. After 80 bytes from (10,
  // 1) the cursor is expected at column 81, and the probe lands at (11, 1).
  if (expectColumn > TextColumns()) {  // past the last column: the byte ends the line first
    ++expectRow;
    expectColumn = 1;
  }
  EXPECT_EQ(fake.notes.at(0),
            "text " + std::to_string(expectRow) + " " + std::to_string(expectColumn) + " #");
}

// An item that does not fit in the rest of its row moves whole to column 1 of the next one, unless
// it already starts at column 1. From column 5 of 40 there are 36 cells left: 36 bytes stay, 37
// move down. A wrap on row 29 of 30 scrolls, so the item is still noted on row 29, and a wrap on
// row 30 goes back up to row 29.
INSTANTIATE_TEST_SUITE_P(
    BothModes, WrapRule,
    ::testing::Values(
        WrapCase{"pic52FromColumn1", 0x13, 3, 1, 52, false, 3, 1, 4, 13},
        WrapCase{"pic52FromColumn5", 0x13, 3, 5, 52, false, 4, 1, 5, 13},
        WrapCase{"picExactFitFromColumn5", 0x13, 3, 5, 36, false, 3, 5, 3, 41},
        WrapCase{"picOneTooMany", 0x13, 3, 5, 37, false, 4, 1, 4, 38},
        WrapCase{"picFullLineThenLineEndLeavesNoEmptyRow", 0x13, 3, 1, 40, true, 3, 1, 4, 1},
        WrapCase{"world80FromColumn1", 0x12, 10, 1, 80, false, 10, 1, 10, 81},
        WrapCase{"worldFitsAtColumn75", 0x12, 10, 75, 6, false, 10, 75, 10, 81},
        WrapCase{"worldWrapsAtColumn76", 0x12, 10, 76, 6, true, 11, 1, 12, 1},
        WrapCase{"worldLongerThanARow", 0x12, 10, 1, 170, false, 10, 1, 12, 11},
        WrapCase{"worldWrapOnRow29Scrolls", 0x12, 29, 70, 20, false, 29, 1, 29, 21},
        WrapCase{"worldWrapOnLastRowGoesToRow29", 0x12, 30, 70, 20, false, 29, 1, 29, 21},
        WrapCase{"textModeWrapOnRow24", 0x03, 24, 79, 3, false, 24, 1, 24, 4}),
    NameOfCase);

struct ScrollCase {
  const char* name;
  int mode;
  int row;        // where a line end happens
  bool scrolls;   // the scroll area moves up one row
  int cursorRow;  // row of the cursor afterwards (column 1)
};

class LineEnd : public ScreenTest, public ::testing::WithParamInterface<ScrollCase> {};

// Takes a copy of the pixels and of the text grid, causes a single line end, then works out what
// each row must hold from the copies. Pixels and grid are compared separately because a scroll has
// to move both.
TEST_P(LineEnd, ScrollsOnlyFromTheBottomOfTheScrollArea) {
  const ScrollCase& c = GetParam();
  SetScreenMode(c.mode);
  const int rows = TextRows();
  // The last text row lies outside the scroll area, so in the 30-row mode rows 1 to 29 move and
  // row 30 keeps its contents.
  const int bottom = rows - 1;
  const ScreenView s = CurrentScreen();
  const int cellHeight = s.height / rows;
  // The number of pixels in one full text row, used as the stride for cutting the screen into
  // rows: 640 * 16 = 10240 in mode 0x12 and 320 * 8 = 2560 in mode 0x13.
  const std::size_t rowBytes = static_cast<std::size_t>(s.width) * cellHeight;
  // A different mark on every row, in a different colour, and a circle across them all.
  for (int r = 1; r <= rows; ++r) {
    // The result runs from 1 to 15: colour 0 would be invisible on the background, and mode 0x12
    // refuses text colours above 15.
    SetTextColour(static_cast<std::int16_t>(1 + r % 15));
    SetCursor(static_cast<std::int16_t>(r), static_cast<std::int16_t>(1 + r % 7));
    // At most four bytes starting no further right than column 7, with no line end, so marking the
    // rows cannot wrap or scroll, not even on the last row.
    PrintText(std::string(1, static_cast<char>('a' + r % 26)) + "#" + std::to_string(r), false);
  }
  if (c.mode != 0x03) {  // the text mode has no circles
    // The circle puts pixels on the screen that the text grid knows nothing about. A scroll that
    // only repainted the characters would lose them and fail the comparison.
    DrawCircle(static_cast<std::int16_t>(s.width / 2), static_cast<std::int16_t>(s.height / 2),
               static_cast<float>(s.height / 2 - 2), 9);
  }
  const std::vector<std::uint8_t> before = Pixels();
  std::vector<std::string> gridBefore;
  for (int r = 1; r <= rows; ++r) gridBefore.push_back(GridRow(r));

  SetCursor(static_cast<std::int16_t>(c.row), 5);
  // Empty text with a line end paints no glyph, so any difference afterwards comes from the line
  // end alone. Starting at column 5 also makes the return to column 1 visible.
  PrintText("", true);

  const std::vector<std::uint8_t> after = Pixels();
  for (int r = 1; r <= rows; ++r) {
    const std::uint8_t* got = after.data() + (r - 1) * rowBytes;
    std::vector<std::uint8_t> expect;
    std::string expectGrid;
    // Row r counts from 1, so its old pixels start at (r - 1) * rowBytes and those of the row
    // below it at r * rowBytes. With 30 rows and a scroll, row 28 must hold the old row 29, row 29
    // must be blank and row 30 must be unchanged.
    if (!c.scrolls || r == rows) {
      expect.assign(before.begin() + (r - 1) * rowBytes, before.begin() + r * rowBytes);
      expectGrid = gridBefore[r - 1];
    } else if (r < bottom) {
      expect.assign(before.begin() + r * rowBytes, before.begin() + (r + 1) * rowBytes);
      expectGrid = gridBefore[r];
    } else {
      // The row freed by a scroll is colour 0 in the pixels and byte 0 in the grid, not the blank
      // character.
      expect.assign(rowBytes, 0);
      expectGrid.assign(TextColumns(), '\0');
    }
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), got)) << "pixels of row " << r;
    EXPECT_EQ(GridRow(r), expectGrid) << "text grid row " << r;
  }
  fake.notes.clear();
  PrintText("@", false);
  EXPECT_EQ(fake.notes.at(0), "text " + std::to_string(c.cursorRow) + " 1 @");
}

// Each mode is tried on the bottom row of the scroll area and on the last screen row; the two
// graphics modes are also tried one row above the bottom, where nothing may move. A line end on
// the last row scrolls the area above it and puts the cursor back on that area's bottom row.
INSTANTIATE_TEST_SUITE_P(AllModes, LineEnd,
                         ::testing::Values(ScrollCase{"worldRow29", 0x12, 29, true, 29},
                                           ScrollCase{"worldRow28", 0x12, 28, false, 29},
                                           ScrollCase{"worldRow1", 0x12, 1, false, 2},
                                           ScrollCase{"worldLastRow", 0x12, 30, true, 29},
                                           ScrollCase{"pictureRow24", 0x13, 24, true, 24},
                                           ScrollCase{"pictureRow23", 0x13, 23, false, 24},
                                           ScrollCase{"pictureLastRow", 0x13, 25, true, 24},
                                           ScrollCase{"textModeRow24", 0x03, 24, true, 24},
                                           ScrollCase{"textModeLastRow", 0x03, 25, true, 24}),
                         NameOfCase);

// Zero and positive values get a blank in the place of the minus sign, and every form ends in a
// blank. Both ends of the 16-bit range are included because -32768 has no positive counterpart in
// that type.
TEST_F(ScreenTest, NumbersPrintWithSignPlaceAndTrailingBlank) {
  const std::vector<std::pair<std::int16_t, std::string>> cases = {
      {2700, " 2700 "},   {-45, "-45 "},       {0, " 0 "},  {7, " 7 "},
      {32767, " 32767 "}, {-32768, "-32768 "}, {-1, "-1 "}, {10, " 10 "}};
  SetScreenMode(0x12);
  for (const auto& [value, form] : cases) {
    SetCursor(3, 1);
    fake.notes.clear();
    PrintNumber(value);
    EXPECT_EQ(fake.notes.at(0), "text 3 1 " + form) << value;
    EXPECT_EQ(GridRow(3).substr(0, form.size()), form) << value;
  }
  // A number is one item: it does not split over two rows, and never ends the line.
  SetCursor(5, 77);
  fake.notes.clear();
  // Columns 77 to 80 leave four cells for the six bytes of " 2700 ", so the number starts row 6.
  // It ends in column 6, and the next number follows at column 7 of the same row.
  PrintNumber(2700);
  PrintNumber(1);
  EXPECT_EQ(fake.notes.at(0), "text 6 1  2700 ");
  EXPECT_EQ(fake.notes.at(1), "text 6 7  1 ");
}

TEST_F(ScreenTest, ControlCodesAreSkippedAndOtherLowBytesPainted) {
  SetScreenMode(0x13);
  SetCursor(2, 1);
  // The literal is split before "B" because B is a hexadecimal digit and would otherwise be read
  // as part of the escape \x1F.
  const std::string text =
      std::string("A\x07\x09\x0A\x0B\x0C\x0D\x1C\x1D\x1E\x1F") + "B\x05\x06\x08\x0F\x15\x18";
  PrintText(text, false);
  const std::string painted = "AB\x05\x06\x08\x0F\x15\x18";
  // The extra zero byte checks that the cell after the painted text is still empty, which proves
  // that the skipped codes took up no cells.
  EXPECT_EQ(GridRow(2).substr(0, painted.size() + 1), painted + '\0');
}

TEST_F(ScreenTest, CellsArePaintedWholeAndOpaque) {
  for (int mode : {0x12, 0x13}) {
    SetScreenMode(mode);
    const ScreenView s = CurrentScreen();
    const int cellHeight = s.height / TextRows();
    // Fill cell (4, 6) with colour 9 first: the glyph's background must become 0.
    for (int y = 3 * cellHeight; y < 4 * cellHeight; ++y) {
      for (int x = 40; x < 48; ++x) {
        // Direct byte writes are accepted in mode 0x13 only; in mode 0x12 they end the program, so
        // there a small circle inside the same cell supplies the old colour.
        if (mode == 0x13) PutScreenByte(static_cast<std::uint32_t>(y * 320 + x), 9);
      }
    }
    if (mode == 0x12) DrawCircle(44, 3 * 16 + 8, 3, 9);
    SetTextColour(4);
    SetCursor(4, 6);
    PrintText("\x03g", false);
    const ScreenView now = CurrentScreen();
    for (int cell = 0; cell < 2; ++cell) {
      const std::uint8_t glyph = cell == 0 ? 0x03 : 'g';
      for (int gy = 0; gy < cellHeight; ++gy) {
        // The font follows from the cell height: 8 rows per glyph in mode 0x13 and 16 in mode
        // 0x12.
        const std::uint8_t bits = cellHeight == 8 ? kFont8x8[glyph][gy] : kFont8x16[glyph][gy];
        for (int gx = 0; gx < 8; ++gx) {
          const int x = 40 + cell * 8 + gx;
          const int y = 3 * cellHeight + gy;
          // The highest bit of a font byte is the leftmost pixel. Set bits take the text colour
          // and clear bits must be 0, which is how leftovers of colour 9 would be noticed.
          const std::uint8_t expect = (bits & (0x80 >> gx)) != 0 ? 4 : 0;
          ASSERT_EQ(now.pixels[y * now.width + x], expect)
              << "mode " << mode << " " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(ScreenTest, SettingTheModeAlreadyOnChangesNothing) {
  SetScreenMode(0x13);
  for (std::uint32_t i = 0; i < 64000; i += 7) PutScreenByte(i, static_cast<std::uint8_t>(i));
  SetColourIndex(5);
  PutColourComponent(1);
  PutColourComponent(2);
  PutColourComponent(3);
  SetTextColour(200);
  SetCursor(7, 9);
  PrintText("hi", false);
  const std::vector<std::uint8_t> pixels = Pixels();
  // This is a copy, not a reference to the live palette; otherwise the later comparison would hold
  // the palette against itself.
  const auto palette = *CurrentScreen().palette;
  fake.notes.clear();

  SetScreenMode(0x13);

  EXPECT_TRUE(fake.notes.empty());
  EXPECT_EQ(Pixels(), pixels);
  EXPECT_EQ(*CurrentScreen().palette, palette);
  EXPECT_EQ(GridRow(7).substr(8, 2), "hi");
  // Printed only after the comparisons, since it alters the screen. "hi" filled columns 9 and 10,
  // so the byte must land at column 11, which is x 80 to 87 and y 48 to 55.
  PrintText("!", false);  // cursor and text colour stayed
  EXPECT_EQ(fake.notes.at(0), "text 7 11 !");
  const ScreenView s = CurrentScreen();
  bool colour200 = false;
  for (int y = 48; y < 56; ++y) {
    for (int x = 80; x < 88; ++x) colour200 = colour200 || s.pixels[y * 320 + x] == 200;
  }
  EXPECT_TRUE(colour200);
}

TEST_F(ScreenTest, ModeSwitchClearsAndLoadsDefaults) {
  struct Case {
    int mode, width, height, rows, columns;
    const char* note;
  };
  // Neighbouring entries differ on purpose, because setting the mode that is already on does
  // nothing. Mode 0x13 comes back at the end to show that its defaults are loaded again on return.
  const Case cases[] = {{0x13, 320, 200, 25, 40, "mode 13h"},
                        {0x12, 640, 480, 30, 80, "mode 12h"},
                        {0x03, 640, 400, 25, 80, "mode 03h"},
                        {0x13, 320, 200, 25, 40, "mode 13h"}};
  for (const Case& c : cases) {
    // Leave traces of the previous mode behind.
    SetTextColour(3);
    SetColourIndex(0);
    // Makes the red of entry 0 nonzero, so that the check for 0 after the switch shows a reloaded
    // palette.
    PutColourComponent(9);
    SetCursor(2, 2);
    PrintText("x", false);
    fake.notes.clear();
    SetScreenMode(c.mode);
    EXPECT_EQ(fake.notes, std::vector<std::string>{c.note});
    const ScreenView s = CurrentScreen();
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(TextRows(), c.rows);
    EXPECT_EQ(TextColumns(), c.columns);
    EXPECT_TRUE(std::all_of(s.pixels, s.pixels + s.width * s.height,
                            [](std::uint8_t p) { return p == 0; }));
    EXPECT_EQ((*s.palette)[0][0], 0);
    EXPECT_EQ(TextCell(2, 2), 0);
    // The picture memory has a size of 320 * 200 bytes in mode 0x13 and is empty in the other
    // modes.
    EXPECT_EQ(PictureMemory().size(), c.mode == 0x13 ? 64000u : 0u);
    fake.notes.clear();
    PrintText("z", false);
    EXPECT_EQ(fake.notes.at(0), "text 1 1 z");
    bool white = false;  // text colour 15 again
    for (int i = 0; i < 8 * (c.height / c.rows); ++i) {
      // Walks the pixels of cell (1, 1), with i / 8 as the row and i % 8 as the column. The view s
      // was taken before "z" was printed, so this relies on its pixels pointer showing later
      // painting.
      white = white || s.pixels[(i / 8) * s.width + i % 8] == 15;
    }
    EXPECT_TRUE(white);
  }
}

TEST_F(ScreenTest, ClearScreenKeepsModeColoursAndTextColour) {
  SetScreenMode(0x13);
  SetColourIndex(1);
  PutColourComponent(50);
  SetTextColour(77);
  SetCursor(10, 10);
  PrintText("abc", false);
  PutScreenByte(12345, 5);
  fake.notes.clear();
  // Clearing empties the pixels and the grid and sends the cursor home, but is not a mode switch:
  // no note is made, and the palette and text colour survive.
  ClearScreen();
  const ScreenView s = CurrentScreen();
  EXPECT_TRUE(fake.notes.empty());
  EXPECT_EQ(s.mode, 0x13);
  EXPECT_TRUE(std::all_of(s.pixels, s.pixels + 64000, [](std::uint8_t p) { return p == 0; }));
  EXPECT_EQ((*s.palette)[1][0], 50);
  EXPECT_EQ(GridRow(10), std::string(40, '\0'));
  PrintText("q", false);
  EXPECT_EQ(fake.notes.at(0), "text 1 1 q");
  bool colour77 = false;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) colour77 = colour77 || s.pixels[y * 320 + x] == 77;
  }
  EXPECT_TRUE(colour77);
}

TEST_F(ScreenTest, DefaultPaletteEntries) {
  struct Entry {
    int index;
    std::uint8_t r, g, b;
  };
  // Sixteen colours, the grey ramp, and entries from each of the nine colour ramps.
  const Entry entries[] = {
      {0, 0, 0, 0},      {1, 0, 0, 42},     {6, 42, 21, 0},    {7, 42, 42, 42},   {8, 21, 21, 21},
      {9, 21, 21, 63},   {14, 63, 63, 21},  {15, 63, 63, 63},  {16, 0, 0, 0},     {17, 5, 5, 5},
      {22, 20, 20, 20},  {23, 24, 24, 24},  {28, 45, 45, 45},  {30, 56, 56, 56},  {31, 63, 63, 63},
      {32, 0, 0, 63},    {33, 16, 0, 63},   {34, 31, 0, 63},   {35, 47, 0, 63},   {36, 63, 0, 63},
      {37, 63, 0, 47},   {40, 63, 0, 0},    {41, 63, 16, 0},   {44, 63, 63, 0},   {45, 47, 63, 0},
      {48, 0, 63, 0},    {49, 0, 63, 16},   {52, 0, 63, 63},   {53, 0, 47, 63},   {55, 0, 16, 63},
      {56, 31, 31, 63},  {57, 39, 31, 63},  {64, 63, 31, 31},  {80, 45, 45, 63},  {82, 54, 45, 63},
      {103, 45, 49, 63}, {104, 0, 0, 28},   {107, 21, 0, 28},  {128, 14, 14, 28}, {129, 17, 14, 28},
      {152, 20, 20, 28}, {153, 22, 20, 28}, {176, 0, 0, 16},   {177, 4, 0, 16},   {200, 8, 8, 16},
      {203, 14, 8, 16},  {224, 11, 11, 16}, {227, 15, 11, 16}, {247, 11, 12, 16}, {248, 0, 0, 0},
      {255, 0, 0, 0}};
  // Levels 1-3 of every ramp: hues 1, 2 and 3 raise red through them.
  const Entry rampLevels[] = {
      {33, 16, 0, 63},   {34, 31, 0, 63},   {35, 47, 0, 63},   {57, 39, 31, 63},  {58, 47, 31, 63},
      {59, 55, 31, 63},  {81, 49, 45, 63},  {82, 54, 45, 63},  {83, 58, 45, 63},  {105, 7, 0, 28},
      {106, 14, 0, 28},  {107, 21, 0, 28},  {129, 17, 14, 28}, {130, 21, 14, 28}, {131, 24, 14, 28},
      {153, 22, 20, 28}, {154, 24, 20, 28}, {155, 26, 20, 28}, {177, 4, 0, 16},   {178, 8, 0, 16},
      {179, 12, 0, 16},  {201, 10, 8, 16},  {202, 12, 8, 16},  {203, 14, 8, 16},  {225, 12, 11, 16},
      {226, 13, 11, 16}, {227, 15, 11, 16}};
  SetScreenMode(0x13);
  for (const Entry& e : rampLevels) {
    EXPECT_EQ((std::array<std::uint8_t, 3>{e.r, e.g, e.b}), (*CurrentScreen().palette)[e.index])
        << "entry " << e.index;
  }
  for (const Entry& e : entries) {
    const auto& rgb = (*CurrentScreen().palette)[e.index];
    EXPECT_EQ(rgb[0], e.r) << "entry " << e.index;
    EXPECT_EQ(rgb[1], e.g) << "entry " << e.index;
    EXPECT_EQ(rgb[2], e.b) << "entry " << e.index;
  }
  SetScreenMode(0x12);
  for (const Entry& e : entries) {
    // Mode 0x12 paints with colours 0 to 15 only, so the rest of the table is not compared there.
    if (e.index > 15) continue;
    const auto& rgb = (*CurrentScreen().palette)[e.index];
    EXPECT_EQ((std::array<std::uint8_t, 3>{e.r, e.g, e.b}), rgb) << "entry " << e.index;
  }
}

TEST_F(ScreenTest, ColourRegistersTakeRedGreenBlueThenMoveOn) {
  SetScreenMode(0x13);
  SetColourIndex(254);
  // Ten values from index 254 fill entries 254, 255 and 0, and the tenth reaches only the red of
  // entry 1. This shows the wrap after 255 and that a component takes effect without waiting for
  // its whole triple.
  const std::int16_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 70};
  for (std::int16_t v : values) PutColourComponent(v);
  const auto& p = *CurrentScreen().palette;
  EXPECT_EQ((std::array<std::uint8_t, 3>{1, 2, 3}), p[254]);
  EXPECT_EQ((std::array<std::uint8_t, 3>{4, 5, 6}), p[255]);
  EXPECT_EQ((std::array<std::uint8_t, 3>{7, 8, 9}), p[0]);  // wrapped round after 255
  // 70 & 63 is 6: the value is accepted and its upper bits are dropped.
  EXPECT_EQ(p[1][0], 70 & 63);                              // the converter keeps six bits
  // A new index starts again at red.
  SetColourIndex(10);
  // The tenth value left green as the next component, so 33 would land in green if setting the
  // index did not also go back to red.
  PutColourComponent(33);
  EXPECT_EQ(p[10][0], 33);
  EXPECT_EQ(p[1][1], 0);  // the rest of entry 1 untouched
  EXPECT_EQ(p[1][2], 42);
}

TEST_F(ScreenTest, ColourComponentsInOneCallAsOneByOne) {
  // From the middle of an entry, across the wrap after 255, with values above 63.
  std::vector<std::uint8_t> values;
  // 773 values are one full round of 768 components plus five, so the first five places are
  // written twice and the stopping point differs from the start.
  for (int i = 0; i < 3 * 256 + 5; ++i) values.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  SetScreenMode(0x13);
  SetColourIndex(200);
  // Uses up the red of entry 200, so the run of values begins at green, in the middle of an entry.
  PutColourComponent(5);
  for (const std::uint8_t v : values) PutColourComponent(v);
  PutColourComponent(1);  // where the index and component were left
  const auto oneByOne = *CurrentScreen().palette;

  SetScreenMode(0x13);
  SetColourIndex(200);
  PutColourComponent(5);
  PutColourComponents(values);
  PutColourComponent(1);
  EXPECT_EQ(*CurrentScreen().palette, oneByOne);
  // values[0] and values[1] go to entry 200, the next three to entry 201 and values[5] to the red
  // of 202, so values[6] is its green: 6 * 37 + 11 = 233, and 233 & 63 = 41. After all 773 values
  // the position is the red of 202 again, where the final 1 replaces values[5].
  EXPECT_EQ(oneByOne[202][1], values[6] & 63);  // written once, six bits kept
  EXPECT_EQ(oneByOne[202][0], 1);               // the last call went on from where it stopped
}

// The points a circle sets, as (x, y) pairs, read back from the screen.
std::set<std::pair<int, int>> PaintedPoints(const ScreenView& s,
                                            std::uint8_t* colourSeen = nullptr) {
  std::set<std::pair<int, int>> points;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const std::uint8_t p = s.pixels[y * s.width + x];
      // Colour 0 counts as background, so a circle must be drawn in another colour to be found.
      if (p != 0) {
        points.insert({x, y});
        // Holds the colour of the last point in row order and stays untouched if nothing is
        // painted, so the caller has to give it a starting value.
        if (colourSeen != nullptr) *colourSeen = p;
      }
    }
  }
  return points;
}

TEST_F(ScreenTest, SmallCirclesHitExactlyTheirPoints) {
  struct Case {
    const char* name;
    int mode;
    float radius;
    std::int16_t colour;
    std::uint8_t drawn;
    std::set<std::pair<int, int>> points;  // worked out by hand for centre (50, 50)
  };
  const std::set<std::pair<int, int>> world2 = {{50, 48}, {50, 52}, {48, 50}, {52, 50},
                                                {49, 48}, {51, 48}, {49, 52}, {51, 52},
                                                {48, 49}, {48, 51}, {52, 49}, {52, 51}};
  // Three pixels sideways but only two rows up and down: with the ratio 256 / 213 that the
  // clipping test uses, 3 * 213 / 256 is about 2.496, which rounds to 2.
  const std::set<std::pair<int, int>> picture3 = {
      {50, 48}, {50, 52}, {47, 50}, {53, 50}, {49, 48}, {51, 48}, {49, 52}, {51, 52},
      {47, 49}, {47, 51}, {53, 49}, {53, 51}, {48, 48}, {52, 48}, {48, 52}, {52, 52}};
  // Halves round up, so 0.5 draws radius 1 and 2.5 draws radius 3. Colours above the range are not
  // refused: mode 0x12 limits 99 to 15, while mode 0x13 keeps the low byte, so 300 becomes 44.
  const Case cases[] = {
      {"world r2", 0x12, 2.0f, 4, 4, world2},
      {"world r2.4 rounds down", 0x12, 2.4f, 4, 4, world2},
      {"world colour above 15 draws 15", 0x12, 2.0f, 99, 15, world2},
      {"world r0 is a dot", 0x12, 0.0f, 7, 7, {{50, 50}}},
      {"world r0.5 rounds up to 1", 0x12, 0.5f, 7, 7, {{50, 49}, {50, 51}, {49, 50}, {51, 50}}},
      {"picture r3 flattened", 0x13, 3.0f, 200, 200, picture3},
      {"picture r2.5 rounds up", 0x13, 2.5f, 200, 200, picture3},
      {"picture colour low byte", 0x13, 3.0f, 300, 300 & 0xFF, picture3},
  };
  for (const Case& c : cases) {
    SetScreenMode(c.mode);
    // Consecutive cases share a mode, and setting the same mode again keeps the picture, so the
    // previous circle has to be cleared explicitly.
    ClearScreen();
    DrawCircle(50, 50, c.radius, c.colour);
    std::uint8_t seen = 0;
    EXPECT_EQ(PaintedPoints(CurrentScreen(), &seen), c.points) << c.name;
    EXPECT_EQ(seen, c.drawn) << c.name;
  }
}

// The picture screen's pixels are 1.2 times as tall as wide, so a round circle of radius r
// reaches r pixels left and right but r / 1.2 rows up and down, rounded; worked by hand.
TEST_F(ScreenTest, PictureCirclesAreFlattenedToStayRound) {
  struct Case {
    int radius;
    int rows;  // up and down from the centre
  };
  SetScreenMode(0x13);
  for (const Case c : {Case{10, 8}, Case{40, 33}, Case{60, 50}, Case{90, 75}, Case{100, 83}}) {
    SCOPED_TRACE("radius " + std::to_string(c.radius));
    ClearScreen();
    DrawCircle(160, 100, static_cast<float>(c.radius), 1);
    // The starting limits lie outside the screen, so the first painted point replaces them all,
    // and a circle that painted nothing fails the checks.
    int top = 1000, bottom = -1, left = 1000, right = -1;
    for (const auto& [x, y] : PaintedPoints(CurrentScreen())) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
    EXPECT_EQ(left, 160 - c.radius);
    EXPECT_EQ(right, 160 + c.radius);
    EXPECT_EQ(100 - top, c.rows);
    EXPECT_EQ(bottom - 100, c.rows);
  }
}

// Compares sets of points, so a stray pixel counts as much as a missing one. Without clipping, x =
// 320 in a 320-wide buffer would be the first pixel of the next row, and such a point would not be
// in the expected set.
TEST_F(ScreenTest, CirclesAreClippedNeverWrapped) {
  struct Case {
    int mode;
    std::int16_t x, y;
    float radius;
  };
  const Case cases[] = {{0x12, 0, 0, 20},   {0x12, 639, 479, 30},  {0x12, 320, -3, 12},
                        {0x12, -4, 240, 9}, {0x13, 319, 199, 10},  {0x13, 600, 10, 250},
                        {0x13, 5, 100, 40}, {0x13, 160, 100, 400}, {0x12, 320, 240, 300}};
  for (const Case& c : cases) {
    SetScreenMode(c.mode);
    const ScreenView s = CurrentScreen();
    // The same circle drawn in the middle, shifted and cut to the screen, is the oracle.
    ClearScreen();
    const int mx = s.width / 2, my = s.height / 2;
    std::set<std::pair<int, int>> expect;
    if (c.radius < 60) {
      DrawCircle(static_cast<std::int16_t>(mx), static_cast<std::int16_t>(my), c.radius, 3);
      for (const auto& [x, y] : PaintedPoints(s)) {
        // Moves each point from the middle to the requested centre. For centre (0, 0) and radius
        // 20 in mode 0x12, the point (340, 240) becomes (20, 0) and is kept, while (300, 240)
        // becomes (-20, 0) and is dropped.
        const int px = x - mx + c.x, py = y - my + c.y;
        if (px >= 0 && py >= 0 && px < s.width && py < s.height) expect.insert({px, py});
      }
    }
    // Removes the reference circle from the middle, which would otherwise be read back together
    // with the one under test.
    ClearScreen();
    DrawCircle(c.x, c.y, c.radius, 3);
    const auto got = PaintedPoints(s);
    if (c.radius < 60) {
      EXPECT_EQ(got, expect) << c.x << "," << c.y;
    } else {
      // Too big to draw in the middle: every point must lie on the circle's outline band.
      for (const auto& [x, y] : got) {
        const double dx = x - c.x;
        // Rows of the picture screen are stretched back to pixel widths before measuring, because
        // a circle of radius r covers fewer than r rows there.
        const double dy = c.mode == 0x13 ? (y - c.y) * 256.0 / 213.0 : y - c.y;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.radius, 2.0) << x << "," << y;
      }
      // The leftmost point would be at 600 - 250 = 350, beyond the last column 319.
      if (c.x == 600) {
        EXPECT_TRUE(got.empty());  // entirely off the picture screen
      }
    }
  }
}

TEST_F(ScreenTest, RequestsOutsideTheLimitsEndTheProgram) {
  struct Case {
    const char* place;
    int mode;
    std::function<void()> call;
  };
  // Most cases go one step past a limit, and several limits depend on the mode: text colour 16 is
  // refused in mode 0x12, while mode 0x13 takes up to 255. Others are calls the mode does not
  // offer, such as a circle in text mode. For circles a negative colour is refused, though a large
  // one is not.
  const Case cases[] = {
      {"SetCursor", 0x12, [] { SetCursor(0, 1); }},
      {"SetCursor", 0x12, [] { SetCursor(31, 1); }},
      {"SetCursor", 0x12, [] { SetCursor(1, 81); }},
      {"SetCursor", 0x13, [] { SetCursor(26, 1); }},
      {"SetCursor", 0x13, [] { SetCursor(1, 41); }},
      {"SetCursor", 0x13, [] { SetCursor(5, -1); }},
      {"SetTextColour", 0x12, [] { SetTextColour(16); }},
      {"SetTextColour", 0x13, [] { SetTextColour(256); }},
      {"SetTextColour", 0x13, [] { SetTextColour(-1); }},
      {"SetScreenMode", 0x12, [] { SetScreenMode(0x10); }},
      {"DrawCircle", 0x13, [] { DrawCircle(1, 1, 32768.0f, 1); }},
      {"DrawCircle", 0x12, [] { DrawCircle(1, 1, 5.0f, -1); }},
      {"DrawCircle", 0x03, [] { DrawCircle(1, 1, 5.0f, 1); }},
      {"PutScreenByte", 0x13, [] { PutScreenByte(64000, 1); }},
      {"PutScreenByte", 0x12, [] { PutScreenByte(0, 1); }},
      {"SetColourIndex", 0x13, [] { SetColourIndex(256); }},
      {"PutColourComponent", 0x13, [] { PutColourComponent(256); }},
  };
  for (const Case& c : cases) {
    fake.notes.clear();
    const int status = RunEndingWithAKey([&] {
      SetScreenMode(c.mode);
      c.call();
    });
    EXPECT_EQ(status, 1) << c.place;
    const std::string report = "Illegal function call in " + std::string(c.place);
    bool found = false;
    // Only the end of the note is compared, because the report is painted as text and its note
    // starts with a row and column that do not matter here.
    for (const auto& n : fake.notes) found = found || n.ends_with(" " + report);
    EXPECT_TRUE(found) << report;
    // The program was ended partway through, so the machine is reset before the next case to keep
    // its mode and cursor from carrying over.
    ResetMachine();
  }
}

TEST_F(ScreenTest, LimitsThemselvesAreAllowed) {
  const int status = RunProgram([] {
    SetScreenMode(0x12);
    SetCursor(30, 80);
    SetTextColour(15);
    // The largest radius accepted, one below the 32768 refused above; the colour 99 is allowed as
    // well.
    DrawCircle(0, 0, 32767.0f, 99);
    SetScreenMode(0x13);
    SetCursor(25, 40);
    SetTextColour(255);
    SetColourIndex(255);
    PutColourComponent(255);
    // 199 * 320 + 319 = 63999 is the bottom right pixel and the last valid address.
    PutScreenByte(63999, 9);
    // The extreme 16-bit centre lies far off the screen, so the call must succeed without
    // painting; the 9 written just before is still there when the pixel is read after the program
    // has ended.
    DrawCircle(-32768, 32767, 3.0f, 32767);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CurrentScreen().pixels[63999], 9);
}

}  // namespace
}  // namespace laia::platform::testing
