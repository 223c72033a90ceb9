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

// What one call of the picture routine keeps from image to image: the string table, the
// pixel stack, the last codes and whether a frame at the screen's origin was met already.
// A pixel takes only the low 8 bits of a character, and suffixes and the stack hold nothing
// but characters to be drawn, so they keep just those 8 bits.
struct DecoderState {
  std::array<std::uint16_t, kTableSize> prefixTable{};
  std::array<std::uint8_t, kTableSize> suffixTable{};
  // Grows downward from the top: kTableSize entries for a walk, one more below them for the
  // character the walk ends at, so a string lies in it in drawing order.
  std::array<std::uint8_t, kTableSize + 1> pixelStack{};
  std::uint16_t oldCode = 0;
  std::uint16_t firstChar = 0;
  bool delayArmed = false;
  float frameDelay = 0;  // seconds between frames at the origin, the routine's argument

  // What the decoder learns of each string it makes, valid only for the codes made since
  // the image's last clear code (so left uninitialised): its length and first character, 0
  // when its walk may reach entries made before that clear code; and where in picture memory
  // it was last drawn whole, kNowhere when it was not.
  std::array<std::uint32_t, kTableSize> lengthAndFirst;
  std::array<std::uint32_t, kTableSize> drawnAt;
};
inline constexpr std::uint32_t kNowhere = 0xFFFFFFFFu;

// Decodes the image whose data sub-blocks follow in `file` (its minCodeSize byte already
// read). Reads exactly the sub-blocks up to the one holding the end code, or up to the empty
// one where a stream ends early.
DecodeResult DecodeImage(DecoderState& state, GifFile& file, const ImageDescriptor& descriptor,
                         int minCodeSize);

}  // namespace laia::picture
