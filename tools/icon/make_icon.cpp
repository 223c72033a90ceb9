// Writes the game's icon (programs/laia/icon.h) at every desktop size and as SVG:
//   laia-icon OUT_DIR      -> OUT_DIR/laia-16.png ... laia-256.png, OUT_DIR/laia.svg
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "programs/laia/icon.h"

namespace {

bool WritePng(const std::string& path, int side, const std::vector<std::uint32_t>& argb) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(argb.size() * 4);
  for (const std::uint32_t p : argb) {
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(side);
  image.height = static_cast<png_uint_32>(side);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  namespace sdl = laia::platform::sdl;
  if (argc != 2) {
    std::fprintf(stderr, "usage: laia-icon OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (const int size : sdl::kIconSizes) {
    const std::string path = dir + "/laia-" + std::to_string(size) + ".png";
    if (!WritePng(path, size, sdl::WindowIcon(size / sdl::kIconCells))) {
      std::fprintf(stderr, "laia-icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  const std::string svgPath = dir + "/laia.svg";
  std::FILE* svg = std::fopen(svgPath.c_str(), "wb");
  const std::string text = sdl::IconSvg();
  if (svg == nullptr || std::fwrite(text.data(), 1, text.size(), svg) != text.size() ||
      std::fclose(svg) != 0) {
    std::fprintf(stderr, "laia-icon: cannot write %s\n", svgPath.c_str());
    return 1;
  }
  return 0;
}
