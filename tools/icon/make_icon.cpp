// Makes the game's desktop icon from one of its own pictures: shows the picture with the
// game's picture routine on the headless machine and keeps a square of it, pixel for pixel.
//   laia-icon PICTURES_DIR PICTURE X Y SIZE OUT.png
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "picture/show_gif.h"
#include "services/services.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: laia-icon PICTURES_DIR PICTURE X Y SIZE OUT.png\n");
    return 2;
  }
  const std::string picture = argv[2];
  const int left = std::atoi(argv[3]);
  const int top = std::atoi(argv[4]);
  const int size = std::atoi(argv[5]);
  if (size <= 0 || left < 0 || top < 0 || left + size > laia::kPictureWidth ||
      top + size > laia::kPictureHeight) {
    std::fprintf(stderr, "laia-icon: the square must lie on the picture screen\n");
    return 2;
  }

  laia::headless::RunOptions options;
  options.directory = argv[1];
  const laia::headless::RunResult shown = laia::headless::Run(
      [&] {
        laia::SetScreenMode(laia::kWorldMode);
        laia::ShowGif(picture, 0);
      },
      options);
  if (shown.mode != laia::kPictureMode) {
    std::fprintf(stderr, "laia-icon: %s could not be shown\n", picture.c_str());
    return 1;
  }

  std::vector<std::uint8_t> square(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      square[static_cast<std::size_t>(y) * size + x] =
          shown.pixels[static_cast<std::size_t>(top + y) * shown.width + left + x];
    }
  }
  if (!laia::headless::WritePng(argv[6], size, size, square, shown.palette)) {
    std::fprintf(stderr, "laia-icon: cannot write %s\n", argv[6]);
    return 1;
  }
  return 0;
}
