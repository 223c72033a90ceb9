// The LZW decoder of the picture routine: unpacks one image's code stream from its data
// sub-blocks and writes every pixel the moment it is known straight into mode 13h screen
// memory, row after row or in the four interlace passes.
#pragma once

#include <array>
#include <cstdint>

#include "picture/gif_file.h"

namespace laia::picture {

struct ImageDescriptor {
  std::uint16_t imageLeft = 0;
  std::uint16_t imageTop = 0;
  std::uint16_t imageWidth = 0;
  std::uint16_t imageHeight = 0;
  bool interlaced = false;
};

enum class DecodeResult {
  ImageEnded,    // the end code was met, or the stream ran out of data before it
  StreamBroken,  // a code the table cannot hold yet, a string in a circle, or codes too wide
};

// The widest code the tables hold.
inline constexpr int kMaxCodeSize = 12;
inline constexpr int kTableSize = 1 << kMaxCodeSize;

// One entry of the string table, packed in 64 bits so that a code needs one load and a new
// entry one store: the rules' prefix code and suffix (a pixel takes only the low 8 bits of a
// character, so it keeps just those), and for the decoder's shortcuts the string's character
// before its last, its first character, its length and where in picture memory it was last
// drawn whole and in one piece. These four mean something only for entries made since the
// image's last clear code; the length is 0 when the string's walk may reach entries made before
// that clear code. Lengths stay below 4095 (every step of a walk goes to a lower entry) and
// picture memory holds 64000 bytes, so 12 and 16 bits hold them; 0xFFFF is "drawn nowhere".
struct TableEntry {
  std::uint64_t bits = 0;

  static TableEntry Make(unsigned prefix, unsigned suffix, unsigned beforeLast, unsigned first,
                         unsigned length, std::uint32_t drawnAt) {
    return TableEntry{std::uint64_t{suffix & 0xFF} | std::uint64_t{beforeLast & 0xFF} << 8 |
                      std::uint64_t{first & 0xFF} << 16 | std::uint64_t{length & 0xFFF} << 24 |
                      std::uint64_t{drawnAt & 0xFFFF} << 36 | std::uint64_t{prefix & 0xFFF} << 52};
  }
  std::uint8_t Suffix() const { return static_cast<std::uint8_t>(bits); }
  std::uint8_t BeforeLast() const { return static_cast<std::uint8_t>(bits >> 8); }
  std::uint8_t First() const { return static_cast<std::uint8_t>(bits >> 16); }
  // On top, so that a walk's step from entry to entry takes one shift.
  unsigned Prefix() const { return static_cast<unsigned>(bits >> 52); }
  unsigned Length() const { return static_cast<unsigned>(bits >> 24) & 0xFFF; }
  // Where the string was drawn, kNowhere when it was not.
  std::uint32_t DrawnAt() const {
    const auto at = static_cast<std::uint32_t>(bits >> 36) & 0xFFFF;
    return at == 0xFFFF ? 0xFFFFFFFFu : at;
  }
};

// What one call of the picture routine keeps from image to image: the string table, the
// pixel stack, the last codes and whether a frame at the screen's origin was met already.
struct DecoderState {
  std::array<TableEntry, kTableSize> table{};
  // Grows downward from the top: kTableSize entries for a walk, one more below them for the
  // character the walk ends at, so a string lies in it in drawing order. Written before read.
  std::array<std::uint8_t, kTableSize + 1> pixelStack;
  std::uint16_t oldCode = 0;
  std::uint16_t firstChar = 0;
  bool delayArmed = false;
  float frameDelay = 0;  // seconds between frames at the origin, the routine's argument
};
inline constexpr std::uint32_t kNowhere = 0xFFFFFFFFu;

// Decodes the image whose data sub-blocks follow in `file` (its minCodeSize byte already
// read). Reads exactly the sub-blocks up to the one holding the end code, or up to the empty
// one where a stream ends early.
DecodeResult DecodeImage(DecoderState& state, GifFile& file, const ImageDescriptor& descriptor,
                         int minCodeSize);

}  // namespace laia::picture
