#include "picture/decode_image.h"

#include <algorithm>
#include <cstdint>

#include "platform/services.h"

namespace laia::picture {

DecodeResult DecodeImage(DecoderState& state, GifFile& file, const ImageDescriptor& descriptor,
                         int minCodeSize) {
  // Codes wider than 12 bits would reach past the string table: such a stream cannot be
  // decoded, and none of it is read.
  if (minCodeSize < 0 || minCodeSize > kMaxCodeSize - 1) return DecodeResult::StreamBroken;

  const unsigned clearCode = 1u << minCodeSize;
  const unsigned endCode = clearCode + 1;
  const unsigned firstFree = clearCode + 2;
  const int startCodeSize = minCodeSize + 1;
  const unsigned startCodeMask = (1u << startCodeSize) - 1;
  unsigned nextFree = firstFree;
  int codeSize = startCodeSize;
  unsigned codeMask = startCodeMask;

  // The bit reader: codes are packed from the least significant bit of each byte upward,
  // across bytes and sub-blocks. Bytes of the current sub-block are taken into the
  // accumulator a few at a time; a new sub-block is read only when a code needs more bits
  // than are left, so the file is read exactly as far as the sub-block with the end code.
  std::uint8_t blockBytes[256];
  unsigned blockLength = 0;
  unsigned blockPos = 0;  // next byte of blockBytes not yet taken
  std::uint64_t bitBuffer = 0;
  int bitCount = 0;

  auto readCode = [&](unsigned& code) -> bool {
    while (bitCount < codeSize) {
      if (blockPos >= blockLength) {
        blockLength = file.ReadByte();
        // An empty sub-block while bits are still needed: the stream has run out before its
        // end code. The image ends there, keeping what was drawn.
        if (blockLength == 0) return false;
        file.ReadBlock(blockBytes, blockLength);
        blockPos = 0;
      }
      do {
        bitBuffer |= static_cast<std::uint64_t>(blockBytes[blockPos++]) << bitCount;
        bitCount += 8;
      } while (bitCount <= 56 && blockPos < blockLength);
    }
    code = static_cast<unsigned>(bitBuffer) & codeMask;
    bitBuffer >>= codeSize;
    bitCount -= codeSize;
    return true;
  };

  // The pen. A damaged stream may deliver pixels far beyond the image's last row, or, for an
  // image of width 0, far right of it: the pen is 64-bit so it simply goes on, and nothing
  // outside the 320 x 200 screen is ever written.
  const std::int64_t imageLeft = descriptor.imageLeft;
  const std::int64_t imageRight = imageLeft + descriptor.imageWidth;
  const std::int64_t imageTop = descriptor.imageTop;
  const std::int64_t imageBottom = imageTop + descriptor.imageHeight;
  const bool interlaced = descriptor.interlaced;
  std::int64_t penX = imageLeft;
  std::int64_t penY = imageTop;
  std::int64_t rowOffset = kPictureWidth * penY;
  int pass = 0;
  std::int64_t rowStep = 8;

  auto nextRow = [&] {
    if (!interlaced) {
      penY += 1;
    } else {
      penY += rowStep;
      // Passes 1 to 3 start 4, 2 and 1 rows below the top, with steps 8, 4 and 2; a pass that
      // holds no row of the image is passed over at once. After pass 3 rows simply go on.
      while (penY >= imageBottom && pass < 3) {
        ++pass;
        penY = imageTop + (8 >> pass);
        rowStep = 16 >> pass;
      }
    }
    penX = imageLeft;
    rowOffset = kPictureWidth * penY;
  };

  auto putPixel = [&](unsigned value) {
    if (penX < kPictureWidth && penY < kPictureHeight) {
      PutScreenByte(static_cast<std::uint32_t>(rowOffset + penX), static_cast<std::uint8_t>(value));
    }
    if (++penX == imageRight) nextRow();
  };

  std::uint16_t* const prefixTable = state.prefixTable.data();
  std::uint16_t* const suffixTable = state.suffixTable.data();
  std::uint16_t* const pixelStack = state.pixelStack.data();

  // Draws `first`, then the stack from the top down: the string of one code.
  auto putString = [&](unsigned first, unsigned stackDepth) {
    const std::int64_t length = static_cast<std::int64_t>(stackDepth) + 1;
    if (penX < imageRight && penX + length <= imageRight) {
      // The whole string lies in the pen's row: write the part on the screen in one go.
      if (penY < kPictureHeight && penX < kPictureWidth) {
        const std::int64_t visible = std::min<std::int64_t>(length, kPictureWidth - penX);
        const auto offset = static_cast<std::uint32_t>(rowOffset + penX);
        PutScreenByte(offset, static_cast<std::uint8_t>(first));
        for (std::int64_t i = 1; i < visible; ++i) {
          PutScreenByte(offset + static_cast<std::uint32_t>(i),
                        static_cast<std::uint8_t>(pixelStack[stackDepth - i]));
        }
      }
      penX += length;
      if (penX == imageRight) nextRow();
    } else {
      putPixel(first);
      while (stackDepth > 0) putPixel(pixelStack[--stackDepth]);
    }
  };

  // The first pixel after a clear code; a frame that starts at the screen's origin waits
  // here, after that pixel, for the time between frames (the first such frame does not).
  auto putFirstPixel = [&](unsigned value) {
    if (penX < kPictureWidth && penY < kPictureHeight) {
      PutScreenByte(static_cast<std::uint32_t>(rowOffset + penX), static_cast<std::uint8_t>(value));
    }
    if (penX == 0 && penY == 0) {
      if (!state.delayArmed) {
        state.delayArmed = true;
      } else {
        const float t0 = ReadTimer();
        WaitForTimerPast(t0, state.frameDelay);
      }
    }
    if (++penX == imageRight) nextRow();
  };

  unsigned oldCode = state.oldCode;
  unsigned firstChar = state.firstChar;
  auto finish = [&](DecodeResult result) {
    state.oldCode = static_cast<std::uint16_t>(oldCode);
    state.firstChar = static_cast<std::uint16_t>(firstChar);
    return result;
  };

  unsigned code = 0;
  if (!readCode(code)) return finish(DecodeResult::ImageEnded);
  // Every image is decoded as though its stream began with a clear code, whether or not it
  // does: its first code is a single pixel that makes no table entry.
  bool afterClear = true;
  for (;;) {
    if (code == endCode) return finish(DecodeResult::ImageEnded);
    if (code == clearCode || afterClear) {
      // A run of clear codes counts as one. The tables are not erased.
      while (code == clearCode) {
        nextFree = firstFree;
        codeSize = startCodeSize;
        codeMask = startCodeMask;
        if (!readCode(code)) return finish(DecodeResult::ImageEnded);
      }
      if (code == endCode) return finish(DecodeResult::ImageEnded);
      afterClear = false;
      oldCode = code;
      firstChar = code;
      putFirstPixel(firstChar);
      // With a minCodeSize of 0 or 1 the first free code does not fit the start width at
      // all; the width grows at once, as files written for the common decoders expect.
      // From a minCodeSize of 2 up this never happens.
      if (nextFree > codeMask && codeSize < kMaxCodeSize) {
        ++codeSize;
        codeMask = 2 * codeMask + 1;
      }
    } else {
      if (code > nextFree) return finish(DecodeResult::StreamBroken);
      unsigned stackDepth = 0;
      unsigned current = code;
      if (code == nextFree) {
        // The code about to be defined: the string of oldCode and its own first character.
        pixelStack[0] = static_cast<std::uint16_t>(firstChar);
        stackDepth = 1;
        current = oldCode;
      }
      while (current >= firstFree) {
        // Only a walk that runs in a circle through entries of a damaged stream can need
        // more room than the stack has: such a stream cannot be decoded.
        if (stackDepth == kTableSize) return finish(DecodeResult::StreamBroken);
        pixelStack[stackDepth++] = suffixTable[current];
        current = prefixTable[current];
      }
      firstChar = current;
      putString(firstChar, stackDepth);
      if (nextFree < kTableSize) {
        prefixTable[nextFree] = static_cast<std::uint16_t>(oldCode);
        suffixTable[nextFree] = static_cast<std::uint16_t>(firstChar);
        ++nextFree;
        if (nextFree > codeMask && codeSize < kMaxCodeSize) {
          ++codeSize;
          codeMask = 2 * codeMask + 1;
        }
      }
      oldCode = code;
    }
    if (!readCode(code)) return finish(DecodeResult::ImageEnded);
  }
}

}  // namespace laia::picture
