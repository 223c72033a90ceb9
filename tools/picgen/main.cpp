// picgen OUTPUT_DIR: draws every picture of the game and writes the GIF files there.
// picgen --storyboard: prints the table of pictures for docs/pictures.md.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "art.h"

// The single argument picks the mode: the storyboard only prints its table, anything else is taken
// as the output directory. Exit code 2 means a wrong argument count, 1 a failure while drawing,
// encoding or writing.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picgen OUTPUT_DIR | --storyboard\n");
    return 2;
  }
  try {
    if (std::string(argv[1]) == "--storyboard") {
      std::printf("| file | images | interlaced | colour tables | bytes | what it shows |\n");
      std::printf("|---|---|---|---|---|---|\n");
      for (const auto& p : laia::picgen::AllPictures()) {
        int interlaced = 0, local = 0;
        for (const auto& f : p.frames) {
          interlaced += f.interlaced;
          local += f.localPalette.has_value();
        }
        std::string tables = p.globalPalette ? "global" : "";
        // A picture with a global table and three frames with their own reads "global + 3 local".
        if (local > 0) tables += (tables.empty() ? "" : " + ") + std::to_string(local) + " local";
        std::string size = std::to_string(p.frames.size());
        // A lone frame smaller than the 320x200 screen also shows its size and offset, as in "1
        // (160x100 at 80,50)".
        if (p.frames.size() == 1 && (p.frames[0].width < 320 || p.frames[0].height < 200)) {
          size = "1 (" + std::to_string(p.frames[0].width) + "x" +
                 std::to_string(p.frames[0].height) + " at " + std::to_string(p.frames[0].left) +
                 "," + std::to_string(p.frames[0].top) + ")";
        }
        std::printf("| %s | %s | %s | %s | %zu | %s |\n", p.name.c_str(), size.c_str(),
                    interlaced ? "yes" : "no", tables.c_str(), laia::picgen::EncodeGif(p).size(),
                    p.story.c_str());
      }
      return 0;
    }
    std::size_t total = 0;
    // The whole list is built before the first file is opened, so an exception while drawing, such
    // as Animate's for a late colour, leaves the directory untouched.
    for (const auto& picture : laia::picgen::AllPictures()) {
      auto bytes = laia::picgen::EncodeGif(picture);
      std::string path = std::string(argv[1]) + "/" + picture.name;
      // The stream creates no directories, so the output directory must exist already.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      // A failed open is caught here too; files written before it stay.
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
