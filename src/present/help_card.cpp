/*
 * Builds the port's cards as lines of code page 437 bytes and turns them into pixels. Three
 * functions fill a Card with text and tones; CardSize measures it in character cells, and DrawCard
 * paints the panel, then the frame, then the glyphs into an image of that size. PlaceCard
 * separately works out where and how large the image goes over the picture. One byte is one cell
 * throughout, so a folder's UTF-8 name is converted before it is broken or measured.
 */
#include "present/help_card.h"

#include <algorithm>

#include "machine/cp437.h"
#include "machine/fonts/fonts.h"

namespace laia::present {

namespace {

// Code page 437's middle dot and the player's sun.
constexpr std::string_view kDot = "\xFA";
constexpr std::string_view kSun = "\x0F";

CardLine Line(std::string text, CardTone tone = CardTone::Text) {
  return {std::move(text), tone};
}

// The code page 437 byte showing `c`, or '?' where the font has no such glyph.
char ToCp437(char32_t c) {
  // Printable ASCII has the same codes in code page 437. Other characters are searched for in the
  // table, as é (U+00E9), which is byte 82h.
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  for (int b = 1; b < 256; ++b) {
    if (platform::Cp437ToUnicode(static_cast<std::uint8_t>(b)) == c) return static_cast<char>(b);
  }
  return '?';
}

// A UTF-8 text (a folder's name) in code page 437; a byte that begins no character is '?'.
std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: C3h >> 5 is 6, so two bytes. A continuation byte
    // or F8h and above gives 0.
    const int length = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
    if (length == 0 || i + length > text.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits, five of them for length 2. For C3h A9h that is 3,
    // and (3 << 6) | 29h makes E9h, é.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool ok = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      ok = ok && (next >> 6) == 2;
      c = (c << 6) | (next & 0x3F);
    }
    out.push_back(ok ? ToCp437(c) : '?');
    // After a bad continuation byte only the lead is skipped, so the bytes behind it are read
    // afresh: C3h 41h becomes "?A".
    i += ok ? length : 1;
  }
  return out;
}

// Breaks `text` into pieces of at most kCardLongestLine bytes, at a blank or a slash where
// there is one in the second half of the piece.
void AddBroken(Card& card, std::string_view text, CardTone tone) {
  const auto most = static_cast<std::size_t>(kCardLongestLine);
  while (text.size() > most) {
    // Searching from index 63 leaves room for the separator itself, which stays at the end of its
    // piece. A slash at 50 gives a piece of 51 bytes; one at 20 is too early, and the cut falls at
    // 64.
    std::size_t cut = text.find_last_of(" /\\", most - 1);
    cut = cut == std::string_view::npos || cut < most / 2 ? most : cut + 1;
    card.lines.push_back(Line(std::string(text.substr(0, cut)), tone));
    text.remove_prefix(cut);
  }
  card.lines.push_back(Line(std::string(text), tone));
}

}  // namespace

// `arrowsWalk` changes only the wording, so the caller must pass the setting really in force.
// These lines do not go through AddBroken: each must be written to fit kCardLongestLine.
Card HelpCard(bool arrowsWalk) {
  Card card;
  auto add = [&card](std::string text, CardTone tone = CardTone::Text) {
    card.lines.push_back(Line(std::move(text), tone));
  };
  add("How to play", CardTone::Title);
  add("");
  add("You are " + std::string(kSun) + ", the cyan sun on the world map.");
  add(arrowsWalk ? "Walk with 8 2 4 6 (top row or keypad) or the arrow keys."
                 : "Walk with 8 2 4 6 (top row or keypad).");
  add("In a battle, type a command's number (1-7), then Enter;");
  add("Backspace takes back a digit.");
  add("Any key goes on after a picture or a message.");
  add("F11 or Alt+Enter: full screen.   F1: this card.");
  add("");
  add("Game pad", CardTone::Heading);
  // The pad's keys are written out by hand here and on the next line, so a change to kBindings in
  // game_pad.cpp needs the same change in this text.
  add("D-pad or left stick: walk.   A: Enter, goes on.   B: Backspace.");
  add("X 1  " + std::string(kDot) + "  Y 2  " + std::string(kDot) + "  LB 3  " + std::string(kDot) +
      "  RB 4  " + std::string(kDot) + "  LT 5  " + std::string(kDot) + "  RT 6  " +
      std::string(kDot) + "  Back 7");
  add("Start: this card.");
  add("");
  add("As in the original game", CardTone::Heading);
  add("The key that ends a conversation's pause is also your next");
  add("key: a move walks off at once, any other key shows the same");
  add("conversation again.");
  add("Every step may start a battle (1 in 40), even into a wall.");
  add("");
  add("Any key closes this card.", CardTone::Hint);
  return card;
}

Card EndCard() {
  Card card;
  card.lines.push_back(
      Line("Play again (Enter) " + std::string(kDot) + " Quit (Esc)", CardTone::Title));
  return card;
}

Card MissingPicturesCard(std::string_view folder) {
  Card card;
  card.lines.push_back(Line("The game's pictures are missing", CardTone::Title));
  card.lines.push_back(Line(""));
  card.lines.push_back(Line("None of them (title.gif, intro1.gif, ...) is in"));
  // Converted first, so that a break cannot fall inside a multi-byte character and the limit
  // counts glyphs.
  AddBroken(card, Utf8ToCp437(folder), CardTone::Heading);
  card.lines.push_back(Line(""));
  card.lines.push_back(Line("Start laia in the folder that holds them, or name it:"));
  card.lines.push_back(Line("    laia --dir FOLDER", CardTone::Heading));
  card.lines.push_back(Line("Without them the game shows \"File Not Found\" over its"));
  card.lines.push_back(Line("pictures."));
  card.lines.push_back(Line(""));
  card.lines.push_back(
      Line("Enter: start anyway   " + std::string(kDot) + "   Esc: quit", CardTone::Hint));
  return card;
}

std::string CardLineUtf8(const CardLine& line) {
  return platform::Cp437ToUtf8(line.text);
}

std::uint32_t ToneColour(CardTone tone) {
  switch (tone) {
    case CardTone::Title:
      return 0xFFFF55;  // yellow
    case CardTone::Heading:
      return 0xFFFFFF;
    case CardTone::Text:
      return 0xC0C0C0;
    case CardTone::Hint:
      return 0x55FF55;  // light green
  }
  return 0xC0C0C0;
}

// Bytes count as columns. The end card's single line of 31 bytes gives 35 columns by 3 rows, which
// DrawCard makes 280 x 48 pixels.
CardGrid CardSize(const Card& card) {
  std::size_t longest = 0;
  for (const CardLine& line : card.lines) longest = std::max(longest, line.text.size());
  return {static_cast<int>(longest) + 2 * kCardMarginColumns,
          static_cast<int>(card.lines.size()) + 2 * kCardMarginRows};
}

CardImage DrawCard(const Card& card) {
  const CardGrid grid = CardSize(card);
  CardImage image;
  image.width = grid.columns * kCardCellWidth;
  image.height = grid.rows * kCardCellHeight;
  image.argb.assign(static_cast<std::size_t>(image.width) * image.height, 0xFF000000u | kCardPanel);
  auto put = [&image](int x, int y, std::uint32_t rgb) {
    // No bounds check: the coordinates fit because the image's size comes from the same card.
    image.argb[static_cast<std::size_t>(y) * image.width + x] = 0xFF000000u | rgb;
  };
  // The frame: one pixel, four pixels in from the edge.
  constexpr int kInset = 3;
  // On an image 280 wide the frame runs from x = 3 to 276. The margins are 16 pixels on every
  // side, so it stays clear of the text.
  for (int x = kInset; x < image.width - kInset; ++x) {
    put(x, kInset, kCardFrame);
    put(x, image.height - 1 - kInset, kCardFrame);
  }
  for (int y = kInset; y < image.height - kInset; ++y) {
    put(kInset, y, kCardFrame);
    put(image.width - 1 - kInset, y, kCardFrame);
  }
  for (std::size_t row = 0; row < card.lines.size(); ++row) {
    const CardLine& line = card.lines[row];
    const int top = (static_cast<int>(row) + kCardMarginRows) * kCardCellHeight;
    for (std::size_t column = 0; column < line.text.size(); ++column) {
      // Plain char may be signed; without the cast a byte such as FAh could become a negative
      // index into the font.
      const auto glyph = static_cast<std::uint8_t>(line.text[column]);
      const std::uint32_t colour = glyph == kPlayerGlyph ? kPlayerColour : ToneColour(line.tone);
      const int left = (static_cast<int>(column) + kCardMarginColumns) * kCardCellWidth;
      for (int y = 0; y < kCardCellHeight; ++y) {
        const std::uint8_t bits = platform::kFont8x16[glyph][y];
        for (int x = 0; x < kCardCellWidth; ++x) {
          // The top bit is the leftmost pixel: 18h lights x = 3 and 4. Clear bits leave the panel
          // as it is.
          if ((bits & (0x80 >> x)) != 0) put(left + x, top + y, colour);
        }
      }
    }
  }
  return image;
}

Rect PlaceCard(const Rect& picture, int cardWidth, int cardHeight) {
  // Also keeps the divisions below from dividing by zero.
  if (cardWidth <= 0 || cardHeight <= 0 || picture.w <= 0 || picture.h <= 0) return {};
  // For a 640 x 400 picture the room is 576 x 360. A 280 x 48 card then gets scale min(2, 7) = 2,
  // so 560 x 96 at offset (40, 152).
  const int roomW = picture.w - 2 * (picture.w / 20), roomH = picture.h - 2 * (picture.h / 20);
  int w = cardWidth, h = cardHeight;
  const int scale = std::min(roomW / cardWidth, roomH / cardHeight);
  if (scale >= 1) {
    w *= scale;
    h *= scale;
  } else {
    // Brought down to the whole picture, keeping its shape.
    const double down = std::min(static_cast<double>(picture.w) / cardWidth,
                                 static_cast<double>(picture.h) / cardHeight);
    // A 512 x 300 card over a 320 x 200 picture takes the factor 0.625 and becomes 320 x 187. The
    // free twentieth is not kept here, and a side never falls below one pixel.
    w = std::max(1, static_cast<int>(cardWidth * down));
    h = std::max(1, static_cast<int>(cardHeight * down));
  }
  return {picture.x + (picture.w - w) / 2, picture.y + (picture.h - h) / 2, w, h};
}

}  // namespace laia::present
