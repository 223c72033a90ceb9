// A straightforward decoder written step by step from the picture routine's rules: 16-bit
// tables, one byte at a time into the bit buffer, a pen that takes one pixel at a time, no
// shortcuts. The tests and the fuzzer hold the routine against it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gif_builder.h"

namespace laia::picture_test {

using StraightPalette = std::array<std::array<std::uint8_t, 3>, 256>;

// What the straight decoder saw: the screen, the registers, the screen at every frame wait
// and the messages.
struct StraightResult {
  bool pictureMode = false;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64000, 0);
  StraightPalette palette{};
  std::vector<std::vector<std::uint8_t>> waits;
  std::vector<std::string> messages;
};

// Run is good for one call: the read position, the string tables, the colour table and the armed
// wait live in members and carry over from image to image. The file is held by reference and must
// outlive the object.
class StraightShowGif {
 public:
  StraightShowGif(const Bytes& file, const StraightPalette& pictureDefault)
      : file_(file), pictureDefault_(pictureDefault) {}

  StraightResult Run() {
    // Dividing a byte by shiftDown_[k] leaves its top k bits: the divisor is 256 for none, 32 for
    // three.
    for (int k = 0; k < 9; ++k) shiftDown_[k] = static_cast<std::uint16_t>(1 << (8 - k));
    for (int k = 0; k < 12; ++k) shiftUp_[k] = 1u << k;
    bool anyNonZero = false;
    for (std::size_t i = 0; i < 16; ++i) anyNonZero |= i < file_.size() && file_[i] != 0;
    if (!anyNonZero) {
      out_.messages.push_back("File Not Found");
      return out_;
    }
    std::uint8_t header[6];
    ReadBlock(header, 6);
    if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F') {
      out_.messages.push_back("Not a GIF file.");
      return out_;
    }
    ReadWord();
    ReadWord();
    const std::uint8_t packed = ReadByte();
    ReadByte();
    ReadByte();
    colourCount_ = 1 << ((packed & 7) + 1);
    if ((packed & 0x80) != 0) {
      hasColourTable_ = true;
      colourTable_.assign(static_cast<std::size_t>(3 * colourCount_), 0);
      ReadBlock(colourTable_.data(), colourTable_.size());
    }
    for (;;) {
      // atEnd_ is set only by a read that came up short, so a file that stops exactly behind a
      // block gets one more round: the introducer reads as 0 and the next check returns.
      if (atEnd_) return out_;
      const std::uint8_t introducer = ReadByte();
      if (introducer == 0x00) continue;
      if (introducer == 0x3B) return out_;
      if (introducer == 0x21) {
        ReadByte();
        for (std::uint8_t n = ReadByte(); n != 0; n = ReadByte()) {
          std::vector<std::uint8_t> skip(n);
          ReadBlock(skip.data(), n);
        }
        continue;
      }
      if (introducer != 0x2C) {
        out_.messages.push_back("Unknown GIF extension type.");
        return out_;
      }
      left_ = ReadWord();
      top_ = ReadWord();
      right_ = left_ + ReadWord();
      bottom_ = top_ + ReadWord();
      const std::uint8_t imagePacked = ReadByte();
      if ((imagePacked & 0x80) != 0) {
        hasColourTable_ = true;
        colourCount_ = 1 << ((imagePacked & 7) + 1);
        colourTable_.assign(static_cast<std::size_t>(3 * colourCount_), 0);
        ReadBlock(colourTable_.data(), colourTable_.size());
      }
      interlaced_ = (imagePacked & 0x40) != 0;
      const int minCodeSize = ReadByte();
      if (!out_.pictureMode) {
        out_.pictureMode = true;
        out_.palette = pictureDefault_;
      }
      if (hasColourTable_) {
        for (int i = 0; i < 3 * colourCount_; ++i) {
          out_.palette[static_cast<std::size_t>(i / 3)][static_cast<std::size_t>(i % 3)] =
              static_cast<std::uint8_t>(colourTable_[static_cast<std::size_t>(i)] / 4);
        }
      }
      // False gives up the rest of the file without a message; a stream that merely ran out counts
      // as true and the block loop goes on.
      if (!DecodeImage(minCodeSize)) return out_;
    }
  }

 private:
  std::uint8_t ReadByte() {
    std::uint8_t b = 0;
    ReadBlock(&b, 1);
    return b;
  }
  std::uint16_t ReadWord() {
    std::uint8_t b[2];
    ReadBlock(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  void ReadBlock(std::uint8_t* to, std::size_t count) {
    if (count == 0) return;
    atEnd_ = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (at_ < file_.size()) {
        to[i] = file_[at_++];
      } else {
        to[i] = 0;
        atEnd_ = true;
      }
    }
  }

  // False when the stream runs out: an empty sub-block while bits are still needed.
  bool ReadCode(unsigned& code) {
    // The unread bits are the top bitCount_ bits of the last byte, at most 7 between calls. With
    // byte 140 and size 3 the first code is 140 & 7 = 4; five bits remain, 140 / 8 = 17, and 17 &
    // 7 = 1 is the next code.
    bitBuffer_ = lastByte_ / shiftDown_[bitCount_];
    while (bitCount_ < codeSize_) {
      // blockPos_ counts from 1, so length 0 with position 1 means that a new sub-block is due,
      // also at the start of an image.
      if (blockPos_ > blockLength_) {
        blockLength_ = ReadByte();
        blockBytes_.assign(blockLength_, 0);
        ReadBlock(blockBytes_.data(), blockLength_);
        blockPos_ = 1;
        if (blockLength_ == 0) return false;
      }
      lastByte_ = blockBytes_[blockPos_ - 1];
      blockPos_ += 1;
      bitBuffer_ |= lastByte_ * shiftUp_[bitCount_];
      bitCount_ += 8;
    }
    bitCount_ -= codeSize_;
    code = bitBuffer_ & codeMask_;
    return true;
  }

  void Draw(unsigned value) {
    if (penX_ < 320 && penY_ < 200) {
      out_.pixels[static_cast<std::size_t>(320 * penY_ + penX_)] =
          static_cast<std::uint8_t>(value & 0xFF);
    }
  }
  void MoveOn() {
    penX_ += 1;
    // Tested for equality after the step: with width 0 the pen is already past right_ and the row
    // never ends.
    if (penX_ == right_) NextRow();
  }
  void NextRow() {
    if (!interlaced_) {
      penY_ += 1;
    } else {
      penY_ += rowStep_;
      // Passes without a row are skipped. At height 3, row 0 is followed by 8, pass 1 starts at 4,
      // also outside, so pass 2 goes on at row 2 and pass 3 at row 1. After pass 3 the pen just
      // runs on downwards.
      while (penY_ >= bottom_ && pass_ < 3) {
        pass_ += 1;
        const std::int64_t starts[4] = {0, 4, 2, 1};
        const std::int64_t steps[4] = {8, 8, 4, 2};
        penY_ = top_ + starts[pass_];
        rowStep_ = steps[pass_];
      }
    }
    penX_ = left_;
  }

  // The first code after a clear code (or the image's first code): one pixel, no entry.
  void FirstCode(unsigned code) {
    oldCode_ = code;
    firstChar_ = code;
    Draw(firstChar_);
    // Tested before the pen moves. The first arrival at the origin only arms the wait, and as the
    // flag outlives the image, a second image starting there records the screen with its first
    // pixel already drawn.
    if (penX_ == 0 && penY_ == 0) {
      if (!delayArmed_) {
        delayArmed_ = true;
      } else {
        out_.waits.push_back(out_.pixels);
      }
    }
    MoveOn();
    // minCodeSize 0 and 1: the first free code does not fit the start width.
    if (nextFree_ > codeMask_ && codeSize_ < 12) {
      // minCodeSize 1 has clear 2, end 3 and first free code 4, but two bits reach only 3, so the
      // width grows to 3 and the mask to 7.
      codeSize_ += 1;
      codeMask_ = 2 * codeMask_ + 1;
    }
  }

  // True when the image ended well.
  bool DecodeImage(int minCodeSize) {
    if (minCodeSize > 11) return false;
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    const unsigned firstFree = clearCode + 2;
    const unsigned startCodeSize = static_cast<unsigned>(minCodeSize) + 1;
    const unsigned startCodeMask = (1u << startCodeSize) - 1;
    nextFree_ = firstFree;
    codeSize_ = startCodeSize;
    codeMask_ = startCodeMask;
    bitCount_ = 0;
    blockBytes_.clear();
    blockLength_ = 0;
    blockPos_ = 1;
    penX_ = left_;
    penY_ = top_;
    pass_ = 0;
    rowStep_ = 8;
    unsigned code = 0;
    bool afterClear = true;  // a stream without a clear code first decodes as if it had one
    if (!ReadCode(code)) return true;
    for (;;) {
      if (code == endCode) return true;
      if (code == clearCode || afterClear) {
        afterClear = false;
        while (code == clearCode) {
          nextFree_ = firstFree;
          codeSize_ = startCodeSize;
          codeMask_ = startCodeMask;
          if (!ReadCode(code)) return true;
        }
        if (code == endCode) return true;
        FirstCode(code);
      } else {
        if (code > nextFree_) return false;
        std::vector<unsigned> stack;
        unsigned current = code;
        // The code about to be defined is the old string plus its own first character. If old code
        // 6 stands for 1 2, the 1 is pushed first, then the walk pushes 2 and ends at 1, which
        // draws 1 2 1.
        if (code == nextFree_) {
          stack.push_back(firstChar_);
          current = oldCode_;
        }
        while (current >= firstFree) {
          // Entries from before a clear stay in the tables and can link into a ring, so the walk
          // needs this limit to end.
          if (stack.size() == 4096) return false;
          stack.push_back(suffixTable_[current]);
          current = prefixTable_[current];
        }
        firstChar_ = current;
        Draw(firstChar_);
        MoveOn();
        while (!stack.empty()) {
          Draw(stack.back());
          MoveOn();
          stack.pop_back();
        }
        if (nextFree_ < 4096) {
          // firstChar_ must already belong to the current code and oldCode_ still to the one
          // before; the new entry joins the two.
          prefixTable_[nextFree_] = static_cast<std::uint16_t>(oldCode_);
          suffixTable_[nextFree_] = static_cast<std::uint16_t>(firstChar_);
          nextFree_ += 1;
          // Entry 7 filled at three bits makes nextFree_ 8, beyond mask 7, so the next code is
          // read with four. At 12 bits the width stays.
          if (nextFree_ > codeMask_ && codeSize_ < 12) {
            codeSize_ += 1;
            codeMask_ = 2 * codeMask_ + 1;
          }
        }
        oldCode_ = code;
      }
      if (!ReadCode(code)) return true;
    }
  }

  const Bytes& file_;
  StraightPalette pictureDefault_;
  StraightResult out_;
  std::size_t at_ = 0;
  bool atEnd_ = false;
  bool hasColourTable_ = false;
  int colourCount_ = 0;
  std::vector<std::uint8_t> colourTable_;
  std::int64_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  bool interlaced_ = false;

  std::vector<std::uint16_t> prefixTable_ = std::vector<std::uint16_t>(4096, 0);
  std::vector<std::uint16_t> suffixTable_ = std::vector<std::uint16_t>(4096, 0);
  std::uint16_t shiftDown_[9] = {};
  std::uint32_t shiftUp_[12] = {};
  unsigned oldCode_ = 0, firstChar_ = 0, lastByte_ = 0;
  bool delayArmed_ = false;
  unsigned nextFree_ = 0, codeSize_ = 0, codeMask_ = 0, bitCount_ = 0;
  std::uint32_t bitBuffer_ = 0;
  std::vector<std::uint8_t> blockBytes_;
  unsigned blockLength_ = 0, blockPos_ = 1;
  std::int64_t penX_ = 0, penY_ = 0, rowStep_ = 8;
  int pass_ = 0;
};

}  // namespace laia::picture_test
