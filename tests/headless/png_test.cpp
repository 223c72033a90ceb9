// Screenshots: an indexed-colour PNG read back with libpng gives the screen bytes and the
// colour registers widened from 6 to 8 bits.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "services/services.h"

namespace laia::headless {
namespace {

using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

// What libpng found in a file, unconverted, so the tests can compare it with what was handed to
// the writer. The other fields mean something only when ok is true.
struct PngImage {
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<png_color> palette;
};

// Reads the image row by row without asking libpng for any conversion, so pixels holds the stored
// colour indexes rather than colours. A file that can't be opened gives an image with ok false.
PngImage ReadPng(const std::string& path) {
  PngImage image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, so a damaged or cut-short file releases
  // the reader, closes the file and comes back with ok false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    image.ok = false;
    return image;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  image.bitDepth = png_get_bit_depth(png, info);
  image.colourType = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  // colours points into memory libpng owns, so the entries are copied before the read struct is
  // destroyed.
  if (png_get_PLTE(png, info, &colours, &count) != 0)
    image.palette.assign(colours, colours + count);
  // One byte per pixel, the row layout of an 8-bit indexed image.
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (png_uint_32 y = 0; y < image.height; ++y) {
    png_read_row(png, image.pixels.data() + static_cast<std::size_t>(y) * image.width, nullptr);
  }
  // Reads on to the end of the PNG, so a file that breaks off after its last row fails too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  image.ok = true;
  return image;
}

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests of this fixture don't share files.
    dir_ = std::filesystem::temp_directory_path() /
           ("laia_png_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(PngTest, RoundTripKeepsEveryByteAndTheWidenedPalette) {
  struct Size {
    int width, height;
  };
  // Besides the two screen sizes, a single pixel and an odd width of 17 would show up rows that
  // were padded.
  for (const Size size : {Size{320, 200}, Size{640, 480}, Size{1, 1}, Size{17, 3}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.width) * size.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // At width 320, i * 7 alone repeats every four rows (4 * 320 * 7 = 35 * 256). Adding i / 320
      // makes row 4 start with 4 instead of 0, so swapped rows are noticed.
      pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 320) & 0xFF);
    }
    // Each register's components drawn from eight 6-bit levels whose 8-bit values are
    // worked by hand (value * 255 / 63, rounded), so every entry is told apart.
    constexpr int kLevels[8] = {0, 1, 2, 21, 32, 42, 62, 63};
    // 32 gives 129.52 and 62 gives 250.95, so a conversion that cut off the fraction would fail
    // here.
    constexpr int kWidened[8] = {0, 4, 8, 85, 130, 170, 251, 255};
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
      // Red and green give the two low base-8 digits of i, and blue less red gives the third.
      // Entry 200 uses levels 0, 1 and 3: {0, 1, 21}, which reads back as {0, 4, 85}.
      palette[i] = {static_cast<std::uint8_t>(kLevels[i % 8]),
                    static_cast<std::uint8_t>(kLevels[(i / 8) % 8]),
                    static_cast<std::uint8_t>(kLevels[(i / 64 + i) % 8])};
    }
    const std::string path = PathOf("shot.png");
    ASSERT_TRUE(WritePng(path, size.width, size.height, pixels, palette));
    const PngImage image = ReadPng(path);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, static_cast<png_uint_32>(size.width));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(size.height));
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(image.bitDepth, 8);
    EXPECT_EQ(image.pixels, pixels);
    // Stops the test here on a short palette, since the loop below indexes all 256 entries.
    ASSERT_EQ(image.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(image.palette[i].red, kWidened[i % 8]) << i;
      EXPECT_EQ(image.palette[i].green, kWidened[(i / 8) % 8]) << i;
      EXPECT_EQ(image.palette[i].blue, kWidened[(i / 64 + i) % 8]) << i;
    }
  }
}

TEST_F(PngTest, SixBitValuesWidenRounded) {
  // value -> value * 255 / 63 rounded, worked by hand.
  const int cases[][2] = {{0, 0},    {1, 4},    {2, 8},    {21, 85},
                          {32, 130}, {42, 170}, {62, 251}, {63, 255}};
  Palette palette{};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    palette[i] = {static_cast<std::uint8_t>(cases[i][0]), 0, 0};
  }
  const std::string path = PathOf("widen.png");
  // All four pixels use colour 0, so the size check below also demands the entries no pixel uses.
  ASSERT_TRUE(WritePng(path, 2, 2, std::vector<std::uint8_t>(4, 0), palette));
  const PngImage image = ReadPng(path);
  ASSERT_TRUE(image.ok);
  ASSERT_EQ(image.palette.size(), 256u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(image.palette[i].red, cases[i][1]) << "value " << cases[i][0];
  }
}

TEST_F(PngTest, RefusesWhatItCannotWrite) {
  const Palette palette{};
  EXPECT_FALSE(
      WritePng(PathOf("no/such/folder/x.png"), 2, 2, std::vector<std::uint8_t>(4), palette));
  // A 4 by 4 picture needs 16 bytes; this is one short.
  EXPECT_FALSE(WritePng(PathOf("short.png"), 4, 4, std::vector<std::uint8_t>(15), palette));
  EXPECT_FALSE(WritePng(PathOf("empty.png"), 0, 0, {}, palette));
  // A refused picture must not leave an empty or partial file behind.
  EXPECT_FALSE(std::filesystem::exists(PathOf("short.png")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("empty.png")));
}

// A PNG that cannot be written never costs the path its old contents: a device node that
// reports the disk full stays (never removed), an existing picture stays whole.
TEST_F(PngTest, AFailedWriteLeavesWhatWasThere) {
  const Palette palette{};
  const std::vector<std::uint8_t> pixels(320 * 200, 7);
  const std::string node = PathOf("full");
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    // A FIFO serves as well, because the refusal tested is about the kind of file.
    ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);  // no device nodes for this user
  }
  std::string error;
  EXPECT_FALSE(WritePng(node, 320, 200, pixels, palette, &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  struct stat after {};
  // lstat fails if the node was removed, and the type check below fails if a regular file took its
  // place.
  ASSERT_EQ(::lstat(node.c_str(), &after), 0);
  EXPECT_FALSE(S_ISREG(after.st_mode));

  const std::string old = PathOf("old.png");
  ASSERT_TRUE(WritePng(old, 2, 2, std::vector<std::uint8_t>(4, 1), palette));
  EXPECT_FALSE(WritePng(old, 4, 4, std::vector<std::uint8_t>(15), palette));  // short pixels
  const PngImage kept = ReadPng(old);
  EXPECT_TRUE(kept.ok);
  // Width 2 is the first picture's; the refused one was 4 wide.
  EXPECT_EQ(kept.width, 2u);
}

TEST_F(PngTest, ScreenshotOfAHeadlessRun) {
  RunOptions options;
  // An untimed pause with no key left stops the run while the picture is still up; EndProgram
  // would switch back to text mode first.
  const RunResult result = headless::Run(
      [] {
        SetScreenMode(kPictureMode);
        PutScreenByte(320 * 10 + 5, 250);
        SetColourIndex(250);
        PutColourComponent(63);
        PutColourComponent(0);
        PutColourComponent(21);
        Pause(0);
      },
      options);
  const std::string path = PathOf("screen.png");
  // The run reports its colour registers as 6-bit values, so they go in as they are and WritePng
  // widens them.
  ASSERT_TRUE(WritePng(path, result.width, result.height, result.pixels, result.palette));
  const PngImage image = ReadPng(path);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  EXPECT_EQ(image.pixels[320 * 10 + 5], 250);
  // The neighbouring pixel was never set, so a picture shifted by one would be caught.
  EXPECT_EQ(image.pixels[320 * 10 + 6], 0);
  ASSERT_EQ(image.palette.size(), 256u);
  EXPECT_EQ(image.palette[250].red, 255);
  EXPECT_EQ(image.palette[250].green, 0);
  EXPECT_EQ(image.palette[250].blue, 85);
  EXPECT_EQ(image.palette[3].green, 170);  // the default cyan, 42
  EXPECT_EQ(image.palette[3].red, 0);
}

}  // namespace
}  // namespace laia::headless
