// The picture routine against the straightforward decoder of straight_decoder.h. Many
// generated files, well-formed and damaged, with images at the edges, of width 0, interlaced,
// several per file, with every minCodeSize; both must draw the same pixels, load the same colour
// registers, wait at the same moments with the same screen and print the same messages.
#include "straight_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gif_builder.h"
#include "picture_run.h"
#include "same_as_straight.h"

namespace laia::picture_test {
namespace {

// Generated files: codes chosen the way a decoder will read them (the writer follows the
// table's growth), mostly sound, with clear codes, codes about to be defined, runs into
// entries left from earlier images, and now and then a code beyond the table or a cut.
class FileMaker {
 public:
  explicit FileMaker(std::uint32_t seed) : rng_(seed) {}

  Bytes Make() {
    GifBuilder b;
    const bool global = Chance(80);
    const int globalBits = Pick(0, 7);
    b.Header(Chance(50) ? "GIF89a" : "GIF87a",
             global ? ColourTable(globalBits, Pick(0, 255)) : Bytes{}, globalBits);
    const int images = Pick(1, 4);
    for (int i = 0; i < images; ++i) {
      if (Chance(15)) b.Extension(static_cast<std::uint8_t>(Pick(0, 255)), Bytes(Pick(0, 300), 7));
      if (Chance(10)) b.Raw({0, 0});
      unsigned left = 0, top = 0;
      if (!Chance(40)) {
        const int where = Pick(0, 3);
        left = where == 0 ? static_cast<unsigned>(Pick(0, 330)) : where == 1 ? 310u : 0u;
        top = where == 2 ? static_cast<unsigned>(Pick(0, 210)) : where == 3 ? 195u : 0u;
      }
      unsigned width = Chance(5) ? 0u : static_cast<unsigned>(Pick(1, Chance(30) ? 320 : 24));
      unsigned height = static_cast<unsigned>(Pick(0, Chance(30) ? 200 : 24));
      if (Chance(3)) {  // anywhere a 16-bit field reaches
        left = static_cast<unsigned>(Pick(0, 65535));
        top = static_cast<unsigned>(Pick(0, 65535));
        width = static_cast<unsigned>(Pick(0, 65535));
        height = static_cast<unsigned>(Pick(0, 65535));
      }
      const int minCodeSize = Chance(70) ? Pick(2, 8) : Pick(0, 12);
      const bool local = Chance(30);
      const int localBits = Pick(0, 7);
      b.Image(left, top, width, height, minCodeSize, Chance(40),
              local ? ColourTable(localBits, Pick(0, 255)) : Bytes{}, localBits);
      const std::vector<Code> codes = Codes(minCodeSize, width * height);
      std::vector<std::size_t> sizes;
      for (int k = 0; k < 4; ++k) sizes.push_back(static_cast<std::size_t>(Pick(1, 255)));
      Bytes data = SubBlocks(PackCodes(codes), sizes);
      if (Chance(5)) data.resize(data.size() / 2);  // a file cut short
      b.Raw(data);
      if (!Chance(10)) b.Raw({0});
      if (Chance(5)) b.Raw({static_cast<std::uint8_t>(Pick(1, 255))});
    }
    if (Chance(90)) b.Trailer();
    return b.bytes();
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(0, 99) < percent; }

  std::vector<Code> Codes(int minCodeSize, unsigned pixels) {
    std::vector<Code> out;
    if (minCodeSize > 11) {
      out.push_back({static_cast<unsigned>(Pick(0, 4095)), 12});
      return out;
    }
    const unsigned clear = 1u << minCodeSize;
    const unsigned firstFree = clear + 2;
    // Mostly the 256 colours a pixel holds; now and then every root of a wider code, whose
    // bits above 8 a pixel drops.
    const unsigned roots = Chance(30) ? clear : std::min(clear, 256u);
    unsigned nextFree = firstFree;
    int size = minCodeSize + 1;
    auto grow = [&] {
      if (nextFree > (1u << size) - 1 && size < 12) ++size;
    };
    if (!Chance(5)) out.push_back({clear, size});
    bool afterClear = true;
    // Some streams never clear, so the table fills and stays full.
    const int clears = Chance(30) ? 0 : 4;
    const bool breaks = Chance(50);
    const unsigned count = Chance(15) ? 6000u : std::min(pixels + 10, 2000u);
    for (unsigned k = 0; k < count; ++k) {
      const int kind = Pick(0, 999);
      unsigned code;
      if (kind < clears) {
        out.push_back({clear, size});
        nextFree = firstFree;
        size = minCodeSize + 1;
        afterClear = true;
        continue;
      }
      if (afterClear) {
        // Now and then a table code left from before the clear, or from an earlier image; often
        // where roots reach past 255, whose walks then end at such a root.
        code = Chance(roots > 256 ? 25 : 3)
                   ? static_cast<unsigned>(Pick(static_cast<int>(firstFree), 4095)) &
                         ((1u << size) - 1)
                   : static_cast<unsigned>(Pick(0, static_cast<int>(roots) - 1));
        if (code == clear || code == clear + 1) code = 0;
        out.push_back({code, size});
        afterClear = false;
        grow();
        continue;
      }
      if (breaks && kind >= 4 && kind < 6 && nextFree < 4095) {
        code = nextFree + 1;  // beyond the table
      } else if (kind < 200 && nextFree < 4096) {
        code = nextFree;
      } else if (kind < 600 && nextFree > firstFree) {
        code = static_cast<unsigned>(
            Pick(static_cast<int>(firstFree), static_cast<int>(nextFree) - 1));
      } else {
        code = static_cast<unsigned>(Pick(0, static_cast<int>(roots) - 1));
      }
      out.push_back({code, size});
      if (code > nextFree) break;
      if (nextFree < 4096) {
        ++nextFree;
        grow();
      }
    }
    if (!Chance(5)) out.push_back({clear + 1, size});
    // Codes behind the end code: their sub-blocks are read as block introducers.
    if (Chance(10)) {
      for (int k = Pick(1, 400); k > 0; --k)
        out.push_back({static_cast<unsigned>(Pick(0, 4095)), 12});
    }
    return out;
  }

  std::mt19937 rng_;
};

TEST(StraightDecoder, GeneratedFilesShowAlike) {
  int pictures = 0;
  int withWaits = 0;
  for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
    const Bytes file = FileMaker(seed).Make();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Reached reached = ExpectSameAsStraight(file);
    if (HasFailure()) return;
    pictures += reached.pictureScreen ? 1 : 0;
    withWaits += reached.frameWait ? 1 : 0;
  }
  // The generator must reach the picture screen and the frame wait often enough to matter.
  EXPECT_GT(pictures, 100);
  EXPECT_GT(withWaits, 20);
}

// Cases worked out by hand where the routine's shortcuts could go wrong; the straight
// decoder must draw them too, so the comparison above stands on checked ground.
struct Dot {
  int x, y;
  std::uint8_t value;
};

struct HandCase {
  const char* what;
  Bytes file;
  std::vector<Dot> dots;  // every pixel drawn; all others stay 0
};

std::vector<Code> Codes(std::initializer_list<Code> codes) {
  return codes;
}

const HandCase kHandCases[] = {
    {"after a clear, a table code left by the image before",
     // Image 1 makes 6 = "1 2" and 7 = "2 1". Image 2 begins with 7 after its clear (one
     // pixel, 7), then 6 = nextFree walks old entry 7 with firstChar 7 pushed: 2 1 7; the
     // new 6 is (7, 2), and 6 again walks 6 and old 7: 2 1 2.
     GifBuilder()
         .Header()
         .Image(0, 0, 8, 1, 2)
         .Data(Codes({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}}))
         .Image(0, 1, 8, 1, 2)
         .Data(Codes({{4, 3}, {7, 3}, {6, 3}, {6, 3}, {5, 4}}))
         .Trailer()
         .bytes(),
     {{0, 0, 1},
      {1, 0, 2},
      {2, 0, 1},
      {3, 0, 2},
      {0, 1, 7},
      {1, 1, 2},
      {2, 1, 1},
      {3, 1, 7},
      {4, 1, 2},
      {5, 1, 1},
      {6, 1, 2}}},
    {"entries made before a clear walked after it",
     GifBuilder()
         .Header()
         .Image(0, 0, 16, 1, 2)
         .Data(Codes({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {4, 4}, {7, 3}, {6, 3}, {5, 3}}))
         .Trailer()
         .bytes(),
     {{0, 0, 1}, {1, 0, 2}, {2, 0, 1}, {3, 0, 2}, {4, 0, 7}, {5, 0, 2}, {6, 0, 1}, {7, 0, 7}}},
    {"strings across the screen's and the image's right edge",
     // 8 = nextFree: "1 2" and its first character. Seven pixels in rows of four from
     // column 318; columns 320 and 321 are off the screen.
     GifBuilder()
         .Header()
         .Image(318, 0, 4, 2, 2)
         .Data(Codes({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}, {5, 4}}))
         .Trailer()
         .bytes(),
     {{318, 0, 1}, {319, 0, 2}, {318, 1, 1}, {319, 1, 2}}},
};

class HandTest : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandTest, BothDrawTheWorkedOutPixels) {
  const HandCase& c = GetParam();
  std::vector<std::uint8_t> expected(64000, 0);
  for (const Dot& d : c.dots) expected[static_cast<std::size_t>(320 * d.y + d.x)] = d.value;
  const PictureResult got = RunPicture({{"p.gif", c.file}}, "p.gif");
  ASSERT_EQ(got.mode, kPictureMode);
  EXPECT_EQ(got.pixels, expected);
  const StraightResult want = StraightShowGif(c.file, DefaultPalette(kPictureMode)).Run();
  EXPECT_EQ(want.pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(StraightDecoder, HandTest, ::testing::ValuesIn(kHandCases), ByWhat());

// Drawn pictures with long runs of one colour, as the game's are: the routine copies such
// strings from where it drew them before, or spells them back to such a place, and skips
// those off the screen. Placed at the origin at full width (the screen as one line), narrow
// and away from the origin (strings across row ends), interlaced, wider and taller than the
// screen (strings below it only move the pen), full width across the screen's bottom row,
// interlaced below the screen before a pass goes back up, narrow and interlaced with row ends
// into rows below the screen (strings across a row's end in two pieces); several frames at
// the origin over one another.
struct RunsCase {
  const char* what;
  const char* arguments;  // ImageMagick's, before the output file
};

class LongRunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(LongRunsTest, DrawsWhatTheStraightDecoderDraws) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("laia-picture-runs-" + std::to_string(::getpid()) + ".gif");
  const std::string command =
      std::string("/usr/bin/convert ") + GetParam().arguments + " " + out.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << " (ImageMagick: tools/setup.sh test)";
  std::ifstream in(out, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  const StraightResult want = StraightShowGif(file, DefaultPalette(kPictureMode)).Run();
  const PictureResult got = RunPicture({{"p.gif", file}}, "p.gif");
  ASSERT_TRUE(want.pictureMode);
  EXPECT_EQ(got.Messages(), want.messages);
  EXPECT_EQ(got.pixels, want.pixels);
  ASSERT_EQ(got.waits.size(), want.waits.size());
  for (std::size_t w = 0; w < want.waits.size(); ++w) EXPECT_EQ(got.waits[w].pixels, want.waits[w]);
}

INSTANTIATE_TEST_SUITE_P(
    StraightDecoder, LongRunsTest,
    ::testing::Values(
        RunsCase{"full width at the origin",
                 "-size 320x200 gradient:black-white -depth 8 +dither -colors 64"},
        RunsCase{"narrow and away from the origin",
                 "-size 90x150 -seed 5 plasma:fractal -blur 0x6 +dither -colors 16 -page +200+30"},
        RunsCase{"interlaced",
                 "-size 320x200 -seed 2 plasma:fractal -blur 0x8 +dither -colors "
                 "32 -interlace GIF"},
        RunsCase{"wider and taller than the screen",
                 "-size 700x400 radial-gradient:white-blue +dither -colors 200"},
        RunsCase{"full width and taller than the screen (strings across the bottom row)",
                 "-size 320x300 gradient:black-white -depth 8 +dither -colors 64"},
        RunsCase{"interlaced and taller than the screen (passes below it, then above)",
                 "-size 400x600 radial-gradient:white-blue +dither -colors 50 -interlace GIF"},
        RunsCase{"narrow, interlaced, across the screen's bottom row (row ends into rows "
                 "off it)",
                 "-size 100x260 gradient:black-white -depth 8 +dither -colors 64 -interlace GIF "
                 "-page +150+0"},
        RunsCase{"three frames over one another",
                 "-size 320x200 gradient:red-blue +dither -colors 8 \\( -size 160x100 "
                 "gradient:green-black +dither -colors 4 \\) \\( -size 320x200 -seed 3 "
                 "plasma:fractal -blur 0x9 +dither -colors 12 \\)"}),
    ByWhat());

}  // namespace
}  // namespace laia::picture_test
