// Writes the fuzzer's seed corpus: small pictures that reach every part of the picture
// routine, well-formed and damaged.
//   make_corpus FOLDER
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gif_builder.h"
#include "giflib_support.h"

using namespace laia::picture_test;

namespace {

// Pairs each code with a width of nine bits. That suits minimum code size 8, where 256 clears and
// 257 ends, as long as the lists stay too short for the table to reach 512.
std::vector<Code> Nine(std::initializer_list<unsigned> codes) {
  std::vector<Code> out;
  for (unsigned c : codes) out.push_back({c, 9});
  return out;
}

// The stream is a temporary, so the file is closed before this returns. Binary mode stops a 0x0A
// byte from becoming a line ending.
void Write(const std::string& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream(folder + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The seed comes from the size alone, so nothing in the picture varies between runs.
GiflibImage Photo(int left, int top, int width, int height, int depth, bool interlaced, int local) {
  GiflibImage image;
  image.left = left;
  image.top = top;
  image.width = width;
  image.height = height;
  image.interlaced = interlaced;
  image.localDepth = local;
  image.seed = width + height;
  image.pixels = PhotoPixels(width, height, depth, image.seed);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  Write(dir, "one-pixel.gif",
        GifBuilder()
            .Header("GIF87a", ColourTable(0), 0)
            .Image(0, 0, 1, 1, 8)
            .Data(Nine({256, 5, 257}))
            .Trailer()
            .bytes());
  Write(dir, "photo-interlaced.gif", EncodeWithGiflib({Photo(0, 0, 40, 30, 8, true, 0)}, 8));
  // Columns run to 290 + 64 = 354, past the 320 of the screen.
  Write(dir, "photo-edges.gif", EncodeWithGiflib({Photo(290, 180, 64, 48, 6, false, 0)}, 6));
  Write(dir, "three-tables.gif",
        EncodeWithGiflib({Photo(0, 0, 16, 16, 3, false, 0), Photo(4, 4, 12, 12, 2, true, 2),
                          Photo(8, 0, 8, 8, 2, false, 0)},
                         3));
  // In the second frame 258 is used just as it is being defined: after 4 it means 4 4, which fills
  // the three pixels.
  Write(dir, "frames.gif",
        GifBuilder()
            .Header()
            .Image(0, 0, 3, 1, 8)
            .Data(Nine({256, 1, 2, 3, 257}))
            .Extension(0xF9, {4, 0, 10, 0, 0})
            .Image(0, 0, 3, 1, 8)
            .Data(Nine({256, 4, 258, 257}))
            .Trailer()
            .bytes());
  // Stray zeros precede the first block, and 0x2A stands where a trailer would. Code 6 is the pair
  // 1 2, so the pixels are 1 2 1 2; the table then reaches 8, hence four bits for the end code.
  Write(dir, "extensions.gif",
        GifBuilder()
            .Header()
            .Raw({0, 0})
            .Extension(0xFE, Bytes(40, 'x'))
            .Extension(0x01, {1, 2, 3})
            .Image(10, 10, 2, 2, 2)
            .Data({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}})
            .Raw({0x2A})
            .bytes());
  // Starting on 7 makes entry 6 extend 7, and entry 7 then extends 6, so a walk along the prefixes
  // finds no root.
  Write(dir, "circle.gif",
        GifBuilder()
            .Header()
            .Image(0, 0, 8, 1, 2)
            .Data({{4, 3}, {7, 3}, {6, 3}, {7, 3}, {6, 4}, {5, 4}})
            .bytes());
  // The codes still unpack to 1 + 2 + 3 + 4 pixels, though the image has no columns to hold them.
  Write(
      dir, "width-zero.gif",
      GifBuilder().Header().Image(0, 0, 0, 5, 8).Data(Nine({256, 1, 258, 259, 260, 257})).bytes());
  // With size 1 the first free code is 4, which already needs three bits; with size 12 the clear
  // code is 4096, beyond twelve bits.
  for (int size : {0, 1, 12}) {
    Write(dir, "min-code-size-" + std::to_string(size) + ".gif",
          GifBuilder()
              .Header()
              .Image(0, 0, 4, 1, size)
              .Data({{1u << size, size + 1},
                     {0, size + 1},
                     {0, size + 2},
                     {(1u << size) + 1, size + 2}})
              .bytes());
  }
  // Codes 10 to 12 bits wide whose roots reach past 255, and after a clear a table code made
  // before it: the walks after it end at roots whose high bits a pixel drops.
  for (int size : {9, 10, 11}) {
    const unsigned clear = 1u << size;
    const unsigned root = (clear - 1) & ~0x33u;
    const int w = size + 1;
    std::vector<Code> codes = {{clear, w}};
    for (int i = 0; i < 8; ++i) codes.push_back({0, w});
    // The zeros fill clear + 2 to clear + 8, so clear + 10 becomes root then 372, and it is the
    // first code after the second clear.
    for (unsigned code : {root, 372u, clear, clear + 10, 248u, clear + 3, clear + 2, clear + 4,
                          clear + 9, clear + 1})
      codes.push_back({code, w});
    Write(dir, "table-code-after-clear-" + std::to_string(size) + ".gif",
          GifBuilder()
              .Header()
              .Image(0, 0, 320, 1, size)
              .Data(codes)
              .Image(300, 0, 20, 2, size, true)
              .Data(codes)
              .Trailer()
              .bytes());
  }
  // Two pixels arrive for nine, with no end code, and another image follows.
  Write(dir, "runs-out.gif",
        GifBuilder()
            .Header()
            .Image(0, 0, 3, 3, 8)
            .Data(Nine({256, 1, 2}))
            .Image(1, 1, 1, 1, 8)
            .Data(Nine({256, 3, 257}))
            .bytes());
  return 0;
}
