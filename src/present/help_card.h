// The port's own cards, drawn over the game's picture by the window and the page, never into
// the adapter's screen memory: the help card (how to play), the end card (play again or
// quit) and the notice that the pictures are missing.
//
// A card is lines of code page 437 text, drawn with the adapter's 8x16 font on a dark panel
// with a thin frame, so the player's glyph on the card is the very ☼ of the world map. The
// window draws DrawCard's pixels; the page may do the same or show CardLineUtf8 as text,
// with the tones' colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "present/placement.h"

namespace laia::present {

enum class CardTone : std::uint8_t {
  Title,    // the card's first line
  Heading,  // a group of lines below it
  Text,
  Hint,  // how to leave the card
};

struct CardLine {
  std::string text;  // code page 437 bytes
  CardTone tone = CardTone::Text;
};

struct Card {
  std::vector<CardLine> lines;
};

// The help card. `arrowsWalk`: the arrow keys walk as 8 2 4 6 (off for --no-arrows).
Card HelpCard(bool arrowsWalk);
// The end card, over the game's last picture: "Play again (Enter) · Quit (Esc)".
Card EndCard();
// The notice shown before the game starts when `folder` (UTF-8) holds none of its pictures.
Card MissingPicturesCard(std::string_view folder);

// A line as UTF-8, each byte as the glyph the font draws for it.
std::string CardLineUtf8(const CardLine& line);

// Colours, 0xRRGGBB. The byte 0Fh (☼, the player) is always drawn in the player's colour.
std::uint32_t ToneColour(CardTone tone);
inline constexpr std::uint32_t kCardPanel = 0x0C1020;
inline constexpr std::uint32_t kCardFrame = 0x5555FF;
inline constexpr std::uint32_t kPlayerColour = 0x55FFFF;  // the world map's light cyan
inline constexpr std::uint8_t kPlayerGlyph = 0x0F;
// How dark the picture under a card is made: the alpha of black laid over it.
inline constexpr int kHelpDimAlpha = 120;
inline constexpr int kEndDimAlpha = 150;

// The card's size in cells of the 8x16 font: the longest line and the lines, with a margin
// of two cells left and right and one above and below.
inline constexpr int kCardCellWidth = 8;
inline constexpr int kCardCellHeight = 16;
inline constexpr int kCardMarginColumns = 2;
inline constexpr int kCardMarginRows = 1;
// The widest line a card has; longer text is broken onto further lines.
inline constexpr int kCardLongestLine = 64;
struct CardGrid {
  int columns = 0, rows = 0;
};
CardGrid CardSize(const Card& card);

// The card at one pixel per font pixel, 0xFFRRGGBB (opaque), row after row.
struct CardImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};
CardImage DrawCard(const Card& card);

// Where a card of cardWidth x cardHeight pixels goes over the picture at `picture`: centred,
// blown up by the largest whole factor that leaves a twentieth of the picture free on each
// side, or brought down to fit when even one is too big.
Rect PlaceCard(const Rect& picture, int cardWidth, int cardHeight);

}  // namespace laia::present
