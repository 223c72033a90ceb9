// The adapter's fonts as compiled in, read against the glyph tables they are made from, and
// the code page 437 helpers that turn the game's texts into Unicode for transcripts.
#include "machine/fonts/fonts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "machine/cp437.h"

namespace laia::platform {
namespace {

struct TableGlyph {
  bool present = false;
  char32_t codePoint = 0;  // from the header line "XX U+YYYY ..."
  std::vector<std::uint8_t> rows;
};

// Reads a glyph table independently of the generator: '#' lit, '.' dark, bit 7 leftmost.
std::vector<TableGlyph> ReadTable(const std::string& name, std::size_t height) {
  std::ifstream in(std::string(LAIA_FONTS_DIR) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<TableGlyph> glyphs(256);
  int current = -1;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line == "#" || line.rfind("# ", 0) == 0) continue;
    if (line.size() == 8 && line.find_first_not_of(".#") == std::string::npos) {
      EXPECT_GE(current, 0) << name << ": row before any header";
      if (current < 0) continue;
      std::uint8_t row = 0;
      for (std::size_t i = 0; i < 8; ++i)
        if (line[i] == '#') row = static_cast<std::uint8_t>(row | (0x80u >> i));
      glyphs[current].rows.push_back(row);
      continue;
    }
    std::istringstream header(line);
    std::string byte, code;
    header >> byte >> code;
    current = std::stoi(byte, nullptr, 16);
    EXPECT_FALSE(glyphs[current].present) << name << ": byte " << byte << " twice";
    glyphs[current].present = true;
    EXPECT_EQ(code.rfind("U+", 0), 0u) << line;
    glyphs[current].codePoint = static_cast<char32_t>(std::stoul(code.substr(2), nullptr, 16));
  }
  for (std::size_t b = 0; b < 256; ++b) {
    EXPECT_TRUE(glyphs[b].present) << name << ": no glyph for byte " << b;
    EXPECT_EQ(glyphs[b].rows.size(), height) << name << ": byte " << b;
  }
  return glyphs;
}

std::vector<std::uint8_t> Glyph16(int b) {
  return {kFont8x16[b], kFont8x16[b] + 16};
}
std::vector<std::uint8_t> Glyph8(int b) {
  return {kFont8x8[b], kFont8x8[b] + 8};
}

bool Blank(const std::vector<std::uint8_t>& g) {
  for (std::uint8_t r : g)
    if (r) return false;
  return true;
}

struct Face {
  const char* table;
  std::size_t height;
  std::vector<std::uint8_t> (*glyph)(int);
};
const Face kFaces[] = {{"font_8x16.txt", 16, Glyph16}, {"font_8x8.txt", 8, Glyph8}};

TEST(Fonts, CompiledTablesEqualTheGlyphTables) {
  for (const Face& face : kFaces) {
    std::vector<TableGlyph> table = ReadTable(face.table, face.height);
    for (int b = 0; b < 256; ++b) {
      EXPECT_EQ(face.glyph(b), table[b].rows) << face.table << " byte " << b;
      // The header names the glyph the byte shows; it must agree with the code page helper.
      EXPECT_EQ(table[b].codePoint, Cp437ToUnicode(static_cast<std::uint8_t>(b)))
          << face.table << " byte " << b;
    }
  }
}

TEST(Fonts, BlankAndPrintableGlyphs) {
  for (const Face& face : kFaces) {
    for (int b : {0x00, 0x20, 0xFF}) EXPECT_TRUE(Blank(face.glyph(b))) << face.table << " " << b;
    std::set<std::string> seen;
    for (int b = 0x21; b <= 0x7E; ++b) {
      const std::vector<std::uint8_t> g = face.glyph(b);
      EXPECT_FALSE(Blank(g)) << face.table << " byte " << b;
      // Two printable characters that look alike would make a text ambiguous.
      EXPECT_TRUE(seen.insert(std::string(g.begin(), g.end())).second)
          << face.table << " byte " << b;
    }
    // Every other glyph of the code page has ink too (only 00h, 20h and FFh are blank).
    for (int b = 1; b < 0xFF; ++b)
      if (b != 0x20) {
        EXPECT_FALSE(Blank(face.glyph(b))) << face.table << " byte " << b;
      }
  }
}

TEST(Fonts, IntersectionSignIsItsOwnGlyph) {
  // The game writes "can∩t" with byte EFh; it must not read as an 'n'.
  EXPECT_FALSE(Blank(Glyph8(0xEF)));
  EXPECT_NE(Glyph8(0xEF), Glyph8('n'));
  EXPECT_NE(Glyph16(0xEF), Glyph16('n'));
}

TEST(Fonts, SmallFontLettersSitOnTheBaseline) {
  for (int b = 0x21; b <= 0x7E; ++b)
    for (int y = 0; y < 8; ++y)
      EXPECT_EQ(kFont8x8[b][y] & 0x01, 0) << "column 7 stays blank between letters, byte " << b;
  for (int b = 'A'; b <= 'Z'; ++b) {
    EXPECT_NE(kFont8x8[b][0], 0) << "capital " << static_cast<char>(b) << " reaches row 0";
    EXPECT_NE(kFont8x8[b][6], 0) << "capital " << static_cast<char>(b) << " stands on row 6";
    EXPECT_EQ(kFont8x8[b][7], 0) << "capital " << static_cast<char>(b) << " above row 7";
  }
  for (int b = '0'; b <= '9'; ++b) {
    EXPECT_NE(kFont8x8[b][0], 0) << "digit " << static_cast<char>(b);
    EXPECT_NE(kFont8x8[b][6], 0) << "digit " << static_cast<char>(b);
    EXPECT_EQ(kFont8x8[b][7], 0) << "digit " << static_cast<char>(b);
  }
  const std::string descenders = "gjpqy", small = "acemnorsuvwxz";
  for (int b = 'a'; b <= 'z'; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(kFont8x8[b][7] != 0, descenders.find(c) != std::string::npos) << c;
    if (small.find(c) == std::string::npos) continue;
    // Letters without ascenders fill rows 2-6 and leave the two top rows blank.
    EXPECT_EQ(kFont8x8[b][0] | kFont8x8[b][1], 0) << c;
    EXPECT_NE(kFont8x8[b][2], 0) << c;
    EXPECT_NE(kFont8x8[b][6], 0) << c;
  }
}

// Line glyphs: which strokes leave the cell, 0 none, 1 single, 2 double.
struct Arms {
  int byte, up, down, left, right;
};
constexpr Arms kLines[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// The pixels a stroke of that kind lights on the cell's edge, as a bit mask over positions.
std::uint32_t EdgeMask(int kind, int single, int doubleFirst, int doubleSecond) {
  if (kind == 1) return 1u << single;
  if (kind == 2) return (1u << doubleFirst) | (1u << doubleSecond);
  return 0;
}

TEST(Fonts, LineGlyphsMeetTheirNeighbours) {
  // Vertical strokes: column 3 single, columns 2 and 4 double, in both fonts. Horizontal
  // strokes: rows 7 / 6 and 8 in the 8x16 font, rows 3 / 2 and 4 in the 8x8 font.
  struct Geometry {
    const Face* face;
    int single, first, second;
  };
  const Geometry kGeometry[] = {{&kFaces[0], 7, 6, 8}, {&kFaces[1], 3, 2, 4}};
  for (const Geometry& geo : kGeometry) {
    const int h = static_cast<int>(geo.face->height);
    for (const Arms& a : kLines) {
      std::vector<std::uint8_t> g = geo.face->glyph(a.byte);
      auto column = [&](int x) {
        std::uint32_t mask = 0;
        for (int y = 0; y < h; ++y)
          if (g[y] & (0x80u >> x)) mask |= 1u << y;
        return mask;
      };
      auto row = [&](int y) {
        std::uint32_t mask = 0;
        for (int x = 0; x < 8; ++x)
          if (g[y] & (0x80u >> x)) mask |= 1u << x;
        return mask;
      };
      SCOPED_TRACE(std::string(geo.face->table) + " byte " + std::to_string(a.byte));
      EXPECT_EQ(row(0), EdgeMask(a.up, 3, 2, 4));
      EXPECT_EQ(row(h - 1), EdgeMask(a.down, 3, 2, 4));
      EXPECT_EQ(column(0), EdgeMask(a.left, geo.single, geo.first, geo.second));
      EXPECT_EQ(column(7), EdgeMask(a.right, geo.single, geo.first, geo.second));
    }
  }
}

TEST(Fonts, BlocksFillTheirPartOfTheCell) {
  struct Block {
    int byte, top, bottom, left, right;  // the lit rectangle, in halves of the cell
  };
  const Block kBlocks[] = {
      {0xDB, 0, 2, 0, 2}, {0xDC, 1, 2, 0, 2}, {0xDD, 0, 2, 0, 1},
      {0xDE, 0, 2, 1, 2}, {0xDF, 0, 1, 0, 2},
  };
  for (const Face& face : kFaces) {
    const int h = static_cast<int>(face.height);
    for (const Block& bl : kBlocks) {
      std::vector<std::uint8_t> g = face.glyph(bl.byte);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8; ++x) {
          bool inside =
              y >= bl.top * h / 2 && y < bl.bottom * h / 2 && x >= bl.left * 4 && x < bl.right * 4;
          EXPECT_EQ((g[y] & (0x80u >> x)) != 0, inside)
              << face.table << " byte " << bl.byte << " at " << x << "," << y;
        }
    }
  }
}

// An independent UTF-8 reader, so the encoder is not checked against itself.
std::vector<char32_t> DecodeUtf8(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto u = static_cast<unsigned char>(s[i]);
    int extra = u < 0x80 ? 0 : u < 0xE0 ? 1 : u < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? u : u & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
      EXPECT_LT(i + k, s.size());
      auto cont = static_cast<unsigned char>(s[i + k]);
      EXPECT_EQ(cont & 0xC0, 0x80);
      c = (c << 6) | (cont & 0x3Fu);
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

TEST(Cp437, GlyphsTheGameUses) {
  struct Case {
    std::uint8_t byte;
    char32_t code;
    const char* utf8;
  };
  const Case kCases[] = {
      {0xEF, U'\u2229', "\xE2\x88\xA9"},  // the game's "can∩t"
      {0x05, U'\u2663', "\xE2\x99\xA3"},
      {0xB2, U'\u2593', "\xE2\x96\x93"},
      {0x0F, U'\u263C', "\xE2\x98\xBC"},
      {0x15, U'\u00A7', "\xC2\xA7"},
      {0x18, U'\u2191', "\xE2\x86\x91"},
      {0x06, U'\u2660', "\xE2\x99\xA0"},
      {0xF4, U'\u2320', "\xE2\x8C\xA0"},
      {0xBE, U'\u255B', "\xE2\x95\x9B"},
      {0xCF, U'\u2567', "\xE2\x95\xA7"},
      {0xB3, U'\u2502', "\xE2\x94\x82"},
      {0x00, U' ', " "},
      {0x41, U'A', "A"},
      {0x7F, U'\u2302', "\xE2\x8C\x82"},
      {0x80, U'\u00C7', "\xC3\x87"},
      {0xFF, U'\u00A0', "\xC2\xA0"},
      {0x01, U'\u263A', "\xE2\x98\xBA"},
      {0x1F, U'\u25BC', "\xE2\x96\xBC"},
      {0xE0, U'\u03B1', "\xCE\xB1"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.code) << int{c.byte};
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int{c.byte};
  }
  EXPECT_EQ(Cp437ToUtf8("can\xEF"
                        "t"),
            "can\xE2\x88\xA9t");
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::vector<char32_t> decoded = DecodeUtf8(Cp437ToUtf8(all));
  ASSERT_EQ(decoded.size(), 256u);
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(decoded[b], Cp437ToUnicode(static_cast<std::uint8_t>(b))) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(decoded[b], static_cast<char32_t>(b)) << b;
    }
    // 00h and 20h both show as a blank; every other byte is a different character.
    if (b != 0) {
      EXPECT_TRUE(seen.insert(decoded[b]).second) << b;
    }
  }
  EXPECT_EQ(decoded[0], U' ');
}

}  // namespace
}  // namespace laia::platform
