// Writes GIF bytes by hand for the picture tests: explicit codes at explicit widths, packed
// least significant bit first, cut into sub-blocks of chosen lengths, and the blocks around
// them. Nothing here knows the decoder's rules; each test states the codes and widths.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace laia::picture_test {

using Bytes = std::vector<std::uint8_t>;

struct Code {
  unsigned value;
  int width;  // bits
};

// Packs codes from the least significant bit of each byte upward; the last byte is padded
// with zero bits.
inline Bytes PackCodes(const std::vector<Code>& codes) {
  Bytes out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const Code& code : codes) {
    buffer |= (code.value & ((1u << code.width) - 1)) << bits;
    bits += code.width;
    while (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out.push_back(static_cast<std::uint8_t>(buffer & 0xFF));
  return out;
}

// Cuts `data` into sub-blocks: lengths from `sizes` in turn (the last size repeats), each
// with its length byte in front. No terminator.
inline Bytes SubBlocks(const Bytes& data, std::vector<std::size_t> sizes = {255}) {
  Bytes out;
  std::size_t at = 0;
  std::size_t which = 0;
  while (at < data.size()) {
    std::size_t n = sizes[std::min(which, sizes.size() - 1)];
    ++which;
    if (n > data.size() - at) n = data.size() - at;
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  return out;
}

// A colour table of 2^(sizeBits + 1) entries, entry k = (k, 255 - k, 3k) modulo 256 unless
// given.
inline Bytes ColourTable(int sizeBits, int seed = 0) {
  Bytes out;
  const int count = 1 << (sizeBits + 1);
  for (int k = 0; k < count; ++k) {
    out.push_back(static_cast<std::uint8_t>((k + seed) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((255 - k - seed) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((3 * k + seed) & 0xFF));
  }
  return out;
}

class GifBuilder {
 public:
  // Signature and version (6 bytes), logical screen descriptor, and the global table when
  // `globalTable` is not empty (its size bits taken from `sizeBits`).
  GifBuilder& Header(std::string_view signature = "GIF89a", const Bytes& globalTable = {},
                     int sizeBits = 0) {
    for (char c : signature) bytes_.push_back(static_cast<std::uint8_t>(c));
    Word(320);
    Word(200);
    std::uint8_t packed = static_cast<std::uint8_t>(sizeBits & 7);
    if (!globalTable.empty()) packed |= 0x80;
    bytes_.push_back(packed);
    bytes_.push_back(0);  // background
    bytes_.push_back(0);  // aspect
    Raw(globalTable);
    return *this;
  }

  // Image descriptor, local table, minCodeSize; the data follow with Data or Raw.
  GifBuilder& Image(unsigned left, unsigned top, unsigned width, unsigned height, int minCodeSize,
                    bool interlaced = false, const Bytes& localTable = {}, int sizeBits = 0) {
    bytes_.push_back(0x2C);
    Word(left);
    Word(top);
    Word(width);
    Word(height);
    std::uint8_t packed = static_cast<std::uint8_t>(sizeBits & 7);
    if (!localTable.empty()) packed |= 0x80;
    if (interlaced) packed |= 0x40;
    bytes_.push_back(packed);
    Raw(localTable);
    bytes_.push_back(static_cast<std::uint8_t>(minCodeSize));
    return *this;
  }

  // Packed codes as sub-blocks of the given lengths, then the 00h terminator.
  GifBuilder& Data(const std::vector<Code>& codes, std::vector<std::size_t> sizes = {255}) {
    Raw(SubBlocks(PackCodes(codes), std::move(sizes)));
    bytes_.push_back(0);
    return *this;
  }

  GifBuilder& Extension(std::uint8_t label, const Bytes& body) {
    bytes_.push_back(0x21);
    bytes_.push_back(label);
    Raw(SubBlocks(body));
    bytes_.push_back(0);
    return *this;
  }

  GifBuilder& Trailer() {
    bytes_.push_back(0x3B);
    return *this;
  }

  GifBuilder& Raw(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  GifBuilder& Raw(std::initializer_list<std::uint8_t> more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }

  GifBuilder& Word(unsigned value) {
    bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    return *this;
  }

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace laia::picture_test
