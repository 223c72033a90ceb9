// The picture routine against giflib's decoder, on files written by giflib's encoder and by
// ImageMagick: the screen must hold giflib's pixels placed at each image's own position,
// clipped at 320 x 200, and the colour registers the last table loaded, divided by four.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "giflib_support.h"
#include "picture_run.h"

namespace laia::picture_test {
namespace {

// The screen and registers the described rules make of giflib's reading of `file`, after a
// real switch to the picture mode.
void ExpectSameAsGiflib(const Bytes& file, std::size_t imageCount, std::size_t localTables) {
  const GiflibDecoded reference = DecodeWithGiflib(file);
  // An ASSERT here returns from this helper alone, which is enough because both callers do nothing
  // after it. The two counts prove that the encoder really produced the frames and local tables
  // the case is meant to exercise.
  ASSERT_EQ(reference.images.size(), imageCount);
  std::size_t locals = 0;
  for (const GiflibDecoded::Image& image : reference.images) locals += image.localTable ? 1 : 0;
  ASSERT_EQ(locals, localTables);
  std::vector<std::uint8_t> screen(320 * 200, 0);
  // Starting from the mode's defaults matters for short tables: a depth 1 table loads registers 0
  // and 1, and 2 to 255 must still hold what they held before.
  Palette registers = DefaultPalette(kPictureMode);
  // Kept across images, so an image without a local table goes on with the last table used, not
  // back to the global one. With neither kind of table the registers stay untouched.
  std::optional<std::vector<std::uint8_t>> current = reference.globalTable;
  for (const GiflibDecoded::Image& image : reference.images) {
    if (image.localTable) current = image.localTable;
    if (current) {
      // Byte i belongs to register i / 3, channel i % 3, so byte 7 is the green of register 2.
      // Dividing by four turns 0 to 255 into the 0 to 63 of a register: 252 and 255 both give 63.
      for (std::size_t i = 0; i < current->size(); ++i)
        registers[i / 3][i % 3] = static_cast<std::uint8_t>((*current)[i] / 4);
    }
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const int sx = image.left + x, sy = image.top + y;
        // An image at left 250 and 130 wide keeps its columns 0 to 69 and loses the rest. Without
        // the x test, column 70 would land at the start of the next screen row.
        if (sx < 320 && sy < 200) {
          screen[static_cast<std::size_t>(sy * 320 + sx)] =
              image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                           static_cast<std::size_t>(x)];
        }
      }
    }
  }
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  EXPECT_EQ(r.exitStatus, 0);
  // True only if the probe file could be opened after the routine returned.
  EXPECT_TRUE(r.fileClosedAfter);
  EXPECT_TRUE(r.Messages().empty());
  EXPECT_EQ(r.mode, kPictureMode);
  EXPECT_EQ(r.palette, registers);
  // Must stop on a mismatch, since the loop below indexes both buffers by the expected size.
  ASSERT_EQ(r.pixels.size(), screen.size());
  std::size_t differences = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    // The count rises only on a mismatch, and its old value is 0 just once, so `first` keeps the
    // earliest differing pixel. One summary replaces up to 64000 separate failures.
    if (r.pixels[i] != screen[i] && differences++ == 0) first = i;
  }
  EXPECT_EQ(differences, 0u) << "first at x " << first % 320 << " y " << first / 320;
}

// `images` and `depths` run in parallel: each image needs a depth at the same index. A globalDepth
// of 0 means no global table.
struct EncoderCase {
  const char* what;
  int globalDepth;
  std::vector<GiflibImage> images;  // pixels filled in by the test from depth and seed
  std::vector<int> depths;          // colour depth of each image's pixels
};

class GiflibEncoderTest : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(GiflibEncoderTest, ScreenEqualsGiflib) {
  // A copy, because the parameter is const and the seeds and pixels are filled in here.
  EncoderCase c = GetParam();
  for (std::size_t i = 0; i < c.images.size(); ++i) {
    GiflibImage& image = c.images[i];
    // Seeds run 1, 8, 15, so images differ in pixels and local tables differ in colours; a stale
    // table or a wrong frame then shows up.
    image.seed = static_cast<int>(i) * 7 + 1;
    image.pixels = PhotoPixels(image.width, image.height, c.depths[i], image.seed);
  }
  std::size_t locals = 0;
  for (const GiflibImage& image : c.images) locals += image.localDepth > 0 ? 1 : 0;
  ExpectSameAsGiflib(EncodeWithGiflib(c.images, c.globalDepth), c.images.size(), locals);
}

GiflibImage At(int left, int top, int width, int height, bool interlaced = false, int local = 0) {
  GiflibImage image;
  image.left = left;
  image.top = top;
  image.width = width;
  image.height = height;
  image.interlaced = interlaced;
  image.localDepth = local;
  return image;
}

// In the last case the third image loads just two colours, so registers 2 to 255 must keep the
// second image's table. ByWhat turns `what` into the test name, so the texts must stay distinct
// after punctuation becomes underscores.
INSTANTIATE_TEST_SUITE_P(
    Encoder, GiflibEncoderTest,
    ::testing::Values(
        EncoderCase{"depth 1", 1, {At(0, 0, 37, 23)}, {1}},
        EncoderCase{"depth 2 across the right edge", 2, {At(250, 3, 130, 40)}, {2}},
        EncoderCase{"depth 3 across the bottom edge", 3, {At(5, 150, 60, 90)}, {3}},
        EncoderCase{"depth 4 interlaced", 4, {At(0, 0, 100, 77, true)}, {4}},
        EncoderCase{"depth 5 across both edges interlaced", 5, {At(200, 120, 200, 150, true)}, {5}},
        EncoderCase{"depth 6", 6, {At(10, 10, 300, 180)}, {6}},
        EncoderCase{"depth 7 interlaced", 7, {At(0, 0, 320, 200, true)}, {7}},
        EncoderCase{"depth 8 full screen", 8, {At(0, 0, 320, 200)}, {8}},
        EncoderCase{"depth 8 larger than the screen", 8, {At(0, 0, 700, 450)}, {8}},
        EncoderCase{"off the screen entirely", 8, {At(0, 0, 10, 10), At(400, 300, 50, 50)}, {8, 8}},
        EncoderCase{"three images with local tables",
                    8,
                    {At(0, 0, 320, 200), At(40, 30, 100, 80, true, 4), At(200, 100, 150, 150)},
                    {8, 4, 4}},
        EncoderCase{"local tables only",
                    0,
                    {At(0, 0, 64, 64, false, 2), At(100, 0, 64, 64, true, 8),
                     At(20, 150, 320, 60, false, 1)},
                    {2, 8, 1}}),
    ByWhat());

// ---- ImageMagick ---------------------------------------------------------------------------

struct MagickCase {
  const char* what;
  // Passed through the shell, so parentheses need a backslash there.
  const char* arguments;  // convert's arguments before the output file
  std::size_t images = 1, localTables = 0;
};

class MagickTest : public ::testing::TestWithParam<MagickCase> {};

TEST_P(MagickTest, ScreenEqualsGiflib) {
  const char* convert = "/usr/bin/convert";
  ASSERT_TRUE(std::filesystem::exists(convert)) << "ImageMagick is needed (tools/setup.sh test)";
  // The process id keeps test processes running at the same time from sharing a file.
  const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("laia-picture-magick-" + std::to_string(::getpid()) + ".gif");
  const std::string command =
      std::string(convert) + " " + GetParam().arguments + " " + out.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removed before the checks, so a failing one leaves nothing behind.
  std::filesystem::remove(out);
  ASSERT_FALSE(file.empty());
  ExpectSameAsGiflib(file, GetParam().images, GetParam().localTables);
}

// In the three-frame case the second frame, 90x60 at 250, 150, reaches 340, 210 and so crosses
// both edges.
INSTANTIATE_TEST_SUITE_P(
    Magick, MagickTest,
    ::testing::Values(
        MagickCase{"plasma 256 colours across both edges",
                   "-seed 7 -size 400x250 plasma:fractal -colors 256"},
        MagickCase{"plasma 16 colours interlaced",
                   "-seed 3 -size 200x120 plasma:fractal -colors 16 -interlace GIF"},
        MagickCase{"monochrome", "-seed 5 -size 64x48 plasma: -monochrome"},
        MagickCase{"gradient 2 colours interlaced",
                   "-size 330x210 gradient: -colors 2 -interlace GIF"},
        MagickCase{
            "three frames with local tables",
            "-seed 9 -size 120x80 plasma: -colors 32 \\( -size 90x60 plasma: -colors 8 "
            "-repage +250+150 \\) \\( -size 50x50 gradient:red-blue -colors 4 -repage +10+20 \\)",
            3, 2},
        MagickCase{"photo-like noise 128 colours",
                   "-seed 11 -size 320x200 plasma:fractal +noise Gaussian -colors 128"}),
    ByWhat());

}  // namespace
}  // namespace laia::picture_test
