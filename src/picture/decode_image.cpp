#include "picture/decode_image.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "services/services.h"

namespace laia::picture {

namespace {

// The bytes of a word in the other order, for reading the little-endian stream on a
// big-endian machine (compilers make one instruction of it).
constexpr std::uint64_t ByteSwapped(std::uint64_t word) {
  std::uint64_t swapped = 0;
  for (int i = 0; i < 8; ++i, word >>= 8) swapped = swapped << 8 | (word & 0xFF);
  return swapped;
}
static_assert(ByteSwapped(0x0102030405060708) == 0x0807060504030201);

constexpr std::int64_t kWidth = kPictureWidth;
constexpr std::int64_t kHeight = kPictureHeight;

// Room for the longest sub-block, plus 8 zero bytes so the bit reader may always load a
// whole 64-bit word.
constexpr std::size_t kBlockRoom = 255 + 8;

// Reads the next data sub-block, length byte and all its bytes in one piece; returns its
// length (0: the terminator, or the file's end).
[[gnu::noinline]] unsigned NextSubBlock(GifFile& file, std::uint8_t* bytes) {
  const unsigned length = file.ReadByte();
  file.ReadBlock(bytes, length);
  return length;
}

// The pen and its interlace passes. The code loop keeps the pen's column and row start in
// registers and comes here only at the end of a row, or when a string does not fit the row
// on the screen.
struct Pen {
  std::int64_t left, right, top, bottom;
  bool interlaced;
  std::int64_t x, y;
  int pass = 0;
  std::int64_t rowStep = 8;
  // Strings that end at or before this column can be written straight into the row: the
  // row lies on the screen and the string stays left of both the image's and the screen's
  // right edge. -1 when the row is off the screen.
  std::int64_t fastLimit = -1;

  explicit Pen(const ImageDescriptor& d)
      : left(d.imageLeft),
        right(left + d.imageWidth),
        top(d.imageTop),
        bottom(top + d.imageHeight),
        interlaced(d.interlaced),
        x(left),
        y(top) {
    SetLimit();
  }

  void SetLimit() { fastLimit = y < kHeight ? std::min(right, kWidth) : -1; }

  // A damaged stream may deliver pixels far beyond the image's last row, or, for an image of
  // width 0, far right of it: the pen is 64-bit so it simply goes on, and nothing outside the
  // 320 x 200 screen is ever written.
  [[gnu::noinline]] void NextRow() {
    if (!interlaced) {
      y += 1;
    } else {
      y += rowStep;
      // Passes 1 to 3 start 4, 2 and 1 rows below the top, with steps 8, 4 and 2; a pass that
      // holds no row of the image is passed over at once. After pass 3 rows simply go on.
      while (y >= bottom && pass < 3) {
        ++pass;
        y = top + (8 >> pass);
        rowStep = 16 >> pass;
      }
    }
    x = left;
    SetLimit();
  }

  void PutPixel(unsigned value) {
    if (x < kWidth && y < kHeight) {
      PutScreenByte(static_cast<std::uint32_t>(kWidth * y + x), static_cast<std::uint8_t>(value));
    }
    if (++x == right) NextRow();
  }

  [[gnu::noinline]] void PutString(const std::uint8_t* from, const std::uint8_t* to) {
    while (from != to) PutPixel(*from++);
  }
};

// Copies one string into screen memory with a few overlapping word stores: most strings of
// a picture are short.
inline void CopyString(std::uint8_t* out, const std::uint8_t* from, std::size_t n) {
  if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + n - 4, &tail, 4);
  } else {
    out[0] = from[0];
    out[n / 2] = from[n / 2];
    out[n - 1] = from[n - 1];
  }
}

}  // namespace

DecodeResult DecodeImage(DecoderState& state, GifFile& file, const ImageDescriptor& descriptor,
                         int minCodeSize) {
  // Codes wider than 12 bits would reach past the string table: such a stream cannot be
  // decoded, and none of it is read.
  if (minCodeSize < 0 || minCodeSize > kMaxCodeSize - 1) return DecodeResult::StreamBroken;

  const unsigned clearCode = 1u << minCodeSize;
  const unsigned endCode = clearCode + 1;
  const unsigned firstFree = clearCode + 2;
  const unsigned startCodeSize = static_cast<unsigned>(minCodeSize) + 1;
  const unsigned startCodeMask = (1u << startCodeSize) - 1;
  unsigned nextFree = firstFree;
  unsigned codeSize = startCodeSize;
  unsigned codeMask = startCodeMask;

  // The bit reader: codes are packed from the least significant bit of each byte upward,
  // across bytes and sub-blocks. Bytes of the current sub-block are taken into a 64-bit
  // accumulator several at a time; the next sub-block is read only when a code needs more
  // bits than are left, so the file is read exactly up to the sub-block with the end code.
  std::uint8_t blockBytes[kBlockRoom] = {};
  const std::uint8_t* blockPos = blockBytes;
  const std::uint8_t* blockEnd = blockBytes;
  std::uint64_t bitBuffer = 0;
  unsigned bitCount = 0;  // bits of bitBuffer not yet taken; those above are zero or the
                          // same bits the next bytes will bring

  // Makes at least codeSize bits ready; false when the stream has run out before its end code
  // (an empty sub-block while bits are still needed: the image ends there, keeping what was
  // drawn).
  auto fill = [&]() -> bool {
    while (bitCount < codeSize) {
      if (blockEnd - blockPos >= 8) {
        std::uint64_t word;
        std::memcpy(&word, blockPos, 8);
        if constexpr (std::endian::native == std::endian::big) word = ByteSwapped(word);
        bitBuffer |= word << bitCount;
        blockPos += (63 - bitCount) >> 3;
        bitCount |= 56;
        return true;
      }
      if (blockPos == blockEnd) {
        const unsigned length = NextSubBlock(file, blockBytes);
        if (length == 0) return false;
        std::memset(blockBytes + length, 0, 8);
        blockPos = blockBytes;
        blockEnd = blockBytes + length;
        continue;
      }
      while (bitCount <= 56 && blockPos < blockEnd) {
        bitBuffer |= static_cast<std::uint64_t>(*blockPos++) << bitCount;
        bitCount += 8;
      }
    }
    return true;
  };
  auto ReadCode = [&](unsigned& code) -> bool {
    if (bitCount < codeSize && !fill()) return false;
    code = static_cast<unsigned>(bitBuffer) & codeMask;
    bitBuffer >>= codeSize;
    bitCount -= codeSize;
    return true;
  };

  Pen pen(descriptor);
  // Picture memory, written straight for strings that lie in the pen's row on the screen;
  // without it (not in mode 13h) every pixel goes through PutScreenByte.
  std::uint8_t* const screen = detail::pictureMemory;
  // The pen's column, and up to where strings of its row may go straight to the screen.
  std::int64_t penX = 0;
  std::int64_t fastLimit = -1;
  std::uint8_t* rowStart = nullptr;
  auto syncRow = [&] {
    penX = pen.x;
    fastLimit = screen != nullptr ? pen.fastLimit : -1;
    rowStart = fastLimit >= 0 ? screen + kWidth * pen.y : nullptr;
  };
  syncRow();

  std::uint16_t* const prefixTable = state.prefixTable.data();
  std::uint8_t* const suffixTable = state.suffixTable.data();
  std::uint8_t* const stackLimit = state.pixelStack.data() + 1;
  std::uint8_t* const stackTop = state.pixelStack.data() + kTableSize + 1;
  unsigned oldCode = state.oldCode;
  unsigned firstChar = state.firstChar;

  // For this image the entries below firstFree (the root and control codes, which no walk
  // reads) point to themselves, so the first steps of a walk need not test where it ends.
  // What they held before is put back when the image ends.
  std::uint16_t savedPrefix[kTableSize / 2 + 2];
  std::uint8_t savedSuffix[kTableSize / 2 + 2];
  std::memcpy(savedPrefix, prefixTable, firstFree * sizeof(std::uint16_t));
  std::memcpy(savedSuffix, suffixTable, firstFree);
  for (unsigned c = 0; c < firstFree; ++c) {
    prefixTable[c] = static_cast<std::uint16_t>(c);
    suffixTable[c] = static_cast<std::uint8_t>(c);
  }
  auto finish = [&](DecodeResult result) {
    std::memcpy(prefixTable, savedPrefix, firstFree * sizeof(std::uint16_t));
    std::memcpy(suffixTable, savedSuffix, firstFree);
    state.oldCode = static_cast<std::uint16_t>(oldCode);
    state.firstChar = static_cast<std::uint16_t>(firstChar);
    return result;
  };

  // A clear code (or the start of the image): a run of clear codes counts as one; the
  // tables are not erased. The next code is a single pixel that makes no table entry. False
  // when the image ends here.
  auto afterClear = [&](unsigned code) -> bool {
    while (code == clearCode) {
      nextFree = firstFree;
      codeSize = startCodeSize;
      codeMask = startCodeMask;
      if (!ReadCode(code)) return false;
    }
    if (code == endCode) return false;
    oldCode = code;
    firstChar = code;
    // The first pixel after a clear code; a frame that starts at the screen's origin waits
    // here, after that pixel, for the time between frames (the first such frame does not).
    pen.x = penX;
    if (pen.x < kWidth && pen.y < kHeight) {
      PutScreenByte(static_cast<std::uint32_t>(kWidth * pen.y + pen.x),
                    static_cast<std::uint8_t>(code));
    }
    if (pen.x == 0 && pen.y == 0) {
      if (!state.delayArmed) {
        state.delayArmed = true;
      } else {
        const float t0 = ReadTimer();
        WaitForTimerPast(t0, state.frameDelay);
      }
    }
    if (++pen.x == pen.right) pen.NextRow();
    syncRow();
    // With a minCodeSize of 0 or 1 the first free code does not fit the start width at
    // all; the width grows at once, as files written for the common decoders expect.
    // From a minCodeSize of 2 up this never happens.
    if (nextFree > codeMask && codeSize < kMaxCodeSize) {
      ++codeSize;
      codeMask = 2 * codeMask + 1;
    }
    return true;
  };

  // Every image is decoded as though its stream began with a clear code, whether or not it
  // does: its first code is a single pixel that makes no table entry.
  unsigned code = 0;
  if (!ReadCode(code) || !afterClear(code)) return finish(DecodeResult::ImageEnded);
  for (;;) {
    if (!ReadCode(code)) return finish(DecodeResult::ImageEnded);
    std::uint8_t* from = stackTop;
    unsigned current = code;
    if (code >= nextFree || code - clearCode < 2u) [[unlikely]] {
      if (code - clearCode < 2u) {
        if (code == endCode || !afterClear(code)) return finish(DecodeResult::ImageEnded);
        continue;
      }
      if (code > nextFree) return finish(DecodeResult::StreamBroken);
      // The code about to be defined: the string of oldCode and its own first character.
      *--from = static_cast<std::uint8_t>(firstChar);
      current = oldCode;
    }
    // Two steps of the walk without a test: past a root code they stay on it.
    const unsigned suffix0 = suffixTable[current];
    const unsigned next1 = prefixTable[current];
    const unsigned suffix1 = suffixTable[next1];
    const unsigned next2 = prefixTable[next1];
    const unsigned steps =
        static_cast<unsigned>(current >= firstFree) + static_cast<unsigned>(next1 >= firstFree);
    const std::int64_t shortEnd = penX + steps + 1;
    if (next2 < firstFree && from == stackTop) [[likely]] {
      // A string of at most three characters, straight from the walk: its first character,
      // then suffix1 (when there are three), then suffix0.
      firstChar = next2;
      const unsigned middle = steps - 1 + static_cast<unsigned>(steps == 0);
      if (shortEnd <= fastLimit) {
        // In the row, on the screen.
        std::uint8_t* out = rowStart + penX;
        out[middle] = static_cast<std::uint8_t>(suffix1);
        out[steps] = static_cast<std::uint8_t>(suffix0);
        out[0] = static_cast<std::uint8_t>(next2);
      } else if ((penX >= kWidth || pen.fastLimit < 0) && shortEnd < pen.right) {
        // In the row, off the screen: nothing to draw.
      } else {
        // Across the image's or the screen's right edge: pixel by pixel.
        std::uint8_t string[3];
        string[middle] = static_cast<std::uint8_t>(suffix1);
        string[steps] = static_cast<std::uint8_t>(suffix0);
        string[0] = static_cast<std::uint8_t>(next2);
        pen.x = penX;
        pen.PutString(string, string + steps + 1);
        syncRow();
        goto drawn;
      }
      penX = shortEnd;
      if (shortEnd == pen.right) {
        pen.x = penX;
        pen.NextRow();
        syncRow();
      }
      goto drawn;
    }
    {
      // The two characters go onto the stack as one 16-bit store (suffix1 below suffix0).
      const auto pair = static_cast<std::uint16_t>(std::endian::native == std::endian::little
                                                       ? (suffix0 << 8) | suffix1
                                                       : (suffix1 << 8) | suffix0);
      std::memcpy(from - 2, &pair, 2);
    }
    from -= steps;
    current = next2;
    while (current >= firstFree) {
      // Only a walk that runs in a circle through entries of a damaged stream can need more
      // room than the stack has: such a stream cannot be decoded.
      if (from == stackLimit) [[unlikely]] {
        return finish(DecodeResult::StreamBroken);
      }
      *--from = suffixTable[current];
      current = prefixTable[current];
    }
    {
      // The walk ends at a root code: firstChar, drawn first, then the stack from the top
      // down; [from, stackTop) holds them in drawing order.
      firstChar = current;
      *--from = static_cast<std::uint8_t>(current);
      const auto length = static_cast<std::size_t>(stackTop - from);
      const std::int64_t end = penX + static_cast<std::int64_t>(length);
      if (end <= fastLimit) {
        // In the row, on the screen.
        if (length <= 16) {
          CopyString(rowStart + penX, from, length);
        } else {
          std::memcpy(rowStart + penX, from, length);
        }
      } else if ((penX >= kWidth || pen.fastLimit < 0) && end < pen.right) {
        // the whole string lies in the pen's row, off the screen: nothing to draw
      } else {
        pen.x = penX;
        pen.PutString(from, stackTop);
        syncRow();
        goto drawn;
      }
      penX = end;
      if (end == pen.right) {
        pen.x = penX;
        pen.NextRow();
        syncRow();
      }
    }
  drawn:
    if (nextFree < codeMask) [[likely]] {
      // A new entry that leaves the width as it is.
      prefixTable[nextFree] = static_cast<std::uint16_t>(oldCode);
      suffixTable[nextFree] = static_cast<std::uint8_t>(firstChar);
      ++nextFree;
    } else if (nextFree < kTableSize) {
      prefixTable[nextFree] = static_cast<std::uint16_t>(oldCode);
      suffixTable[nextFree] = static_cast<std::uint8_t>(firstChar);
      ++nextFree;
      if (nextFree > codeMask && codeSize < kMaxCodeSize) {
        ++codeSize;
        codeMask = 2 * codeMask + 1;
      }
    }
    oldCode = code;
  }
}

}  // namespace laia::picture
