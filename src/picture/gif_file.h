// The picture file as the picture routine reads it: strictly front to back, in single
// bytes, little-endian words and whole blocks, over the DOS file services. A read that finds
// fewer bytes than it asks for gets zeros for the rest and leaves the file at its end-of-file
// state, which the block loop tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "services/services.h"

namespace laia::picture {

// Owns one open file and closes it on every way out, the end of the program included.
class GifFile {
 public:
  explicit GifFile(FileNumber file) : file_(file) {}
  ~GifFile() { CloseFile(file_); }
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;

  // One byte; 0 past the end of the file.
  std::uint8_t ReadByte() {
    std::uint8_t value = 0;
    ReadFileNext(file_, &value, 1);
    return value;
  }

  // Two bytes, low byte first.
  std::uint16_t ReadWord() {
    std::uint8_t bytes[2] = {0, 0};
    ReadFileNext(file_, bytes, 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  }

  // `count` bytes into `destination` (room for `count`); a count of 0 reads nothing and
  // leaves the end-of-file state as it was.
  void ReadBlock(std::uint8_t* destination, std::size_t count) {
    if (count > 0) ReadFileNext(file_, destination, count);
  }

  bool AtEnd() const { return AtEndOfFile(file_); }

 private:
  FileNumber file_;
};

}  // namespace laia::picture
