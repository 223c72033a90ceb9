// Small picture files for the scenario tests: a folder of one-pixel GIF files under the
// game's picture names, each with a colour table that the test chooses.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "game/picture_files.h"

namespace laia::testing {

// Colour registers as the adapter holds them: red, green, blue, 0..63 each.
using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

// A palette unlike the adapter's defaults at every entry, so a test sees whose colours
// are loaded. `seed` makes different pictures differ.
inline Palette FixturePalette(int seed) {
  Palette palette{};
  for (int entry = 0; entry < 256; ++entry) {
    palette[entry] = {static_cast<std::uint8_t>((entry + seed) % 64),
                      static_cast<std::uint8_t>((63 - entry + 2 * seed) % 64),
                      static_cast<std::uint8_t>((entry * 5 + 7 + seed) % 64)};
  }
  return palette;
}

// A GIF87a file of one pixel of colour 0 at the top left corner, with a 256-entry global
// colour table holding `palette` (each 6-bit value stored times four, as a paint program
// would write it).
inline std::vector<std::uint8_t> TinyGif(const Palette& palette) {
  std::vector<std::uint8_t> bytes = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0xF7, 0, 0};
  for (const auto& entry : palette) {
    for (std::uint8_t component : entry) bytes.push_back(static_cast<std::uint8_t>(component * 4));
  }
  const std::uint8_t image[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 8};
  bytes.insert(bytes.end(), std::begin(image), std::end(image));
  // Codes of 9 bits, least significant bit first: clear (256), pixel 0, end (257).
  const std::uint8_t data[] = {4, 0x00, 0x01, 0x04, 0x04, 0, 0x3B};
  bytes.insert(bytes.end(), std::begin(data), std::end(data));
  return bytes;
}

// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes.
class PictureFolder {
 public:
  PictureFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "laia-pictures-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder");
    path_ = pattern;
  }
  PictureFolder(const PictureFolder&) = delete;
  PictureFolder& operator=(const PictureFolder&) = delete;
  ~PictureFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  // Writes every picture of the game, the n-th of kPictureFiles with FixturePalette(n).
  void WriteAll() {
    int seed = 1;
    for (std::string_view name : kPictureFiles) Write(std::string(name), FixturePalette(seed++));
  }

  void Write(const std::string& name, const Palette& palette) {
    const std::vector<std::uint8_t> bytes = TinyGif(palette);
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
  }

  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace laia::testing
