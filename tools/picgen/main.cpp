// picgen OUTPUT_DIR: draws every picture of the game and writes the GIF files there.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "art.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picgen OUTPUT_DIR\n");
    return 2;
  }
  try {
    std::size_t total = 0;
    for (const auto& picture : laia::picgen::AllPictures()) {
      auto bytes = laia::picgen::EncodeGif(picture);
      std::string path = std::string(argv[1]) + "/" + picture.name;
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (!out) {
        std::fprintf(stderr, "picgen: cannot write %s\n", path.c_str());
        return 1;
      }
      total += bytes.size();
    }
    std::printf("picgen: %zu bytes of pictures\n", total);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
