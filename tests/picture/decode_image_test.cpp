// The code stream of one image: clear and end codes, the string table and its widths, the
// bit packing across bytes and sub-blocks, the damaged streams, the pen with its interlace
// passes and clipping, and the wait between frames.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gif_builder.h"
#include "picture_run.h"

namespace laia::picture_test {
namespace {

constexpr unsigned kC = 256;  // clear and end codes for a minCodeSize of 8
constexpr unsigned kE = 257;
constexpr std::uint8_t kMarker = 250;  // a one-pixel image behind the tested one, at (319, 199)

std::vector<Code> Nine(std::initializer_list<unsigned> codes) {
  std::vector<Code> out;
  for (unsigned c : codes) out.push_back({c, 9});
  return out;
}

Bytes Stream(const std::vector<Code>& codes, std::vector<std::size_t> sizes = {255}) {
  Bytes b = SubBlocks(PackCodes(codes), std::move(sizes));
  b.push_back(0);
  return b;
}

Bytes Marker() {
  return GifBuilder().Image(319, 199, 1, 1, 8).Data(Nine({kC, kMarker, kE})).Trailer().bytes();
}

struct StreamCase {
  const char* what;
  int minCodeSize;
  unsigned width, height;
  Bytes data;                        // sub-blocks and whatever follows up to the marker
  std::vector<std::uint8_t> pixels;  // the image's rectangle at the origin, row after row
  bool goesOn;                       // the image ended well: the marker behind it is drawn
  std::vector<std::string> messages = {};
};

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, DrawsWhatTheCodesSay) {
  const StreamCase& c = GetParam();
  ASSERT_EQ(c.pixels.size(), c.width * c.height);
  const Bytes file = GifBuilder()
                         .Header()
                         .Image(0, 0, c.width, c.height, c.minCodeSize)
                         .Raw(c.data)
                         .Raw(Marker())
                         .bytes();
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(r.fileClosedAfter);
  EXPECT_EQ(r.Messages(), c.messages);
  std::vector<std::uint8_t> expected(320 * 200, 0);
  for (unsigned i = 0; i < c.pixels.size(); ++i)
    expected[(i / c.width) * 320 + i % c.width] = c.pixels[i];
  if (c.goesOn) expected[199 * 320 + 319] = kMarker;
  ASSERT_EQ(r.pixels.size(), expected.size());
  // A message is painted over the top text row of the picture.
  const std::size_t from = c.messages.empty() ? 0 : 8 * 320;
  for (std::size_t i = from; i < expected.size(); ++i) {
    ASSERT_EQ(r.pixels[i], expected[i]) << "x " << i % 320 << " y " << i / 320;
  }
}

Bytes WithTail(Bytes data, const Bytes& tail) {
  // `tail` goes into the last sub-block, behind the codes (its length byte grows).
  std::size_t last = 0;
  for (std::size_t at = 0; data[at] != 0; at += data[at] + 1u) last = at;
  data.insert(data.begin() + static_cast<std::ptrdiff_t>(last + 1 + data[last]), tail.begin(),
              tail.end());
  data[last] = static_cast<std::uint8_t>(data[last] + tail.size());
  return data;
}

// A damaged stream at minCodeSize 9 to 11 whose first code after a clear code is a table
// code made before it. Before the clear: eight 0s, the root `root` (204 in its low 8 bits,
// higher bits set) and 372, which make entries C+2 to C+8 (0 0), C+9 (0 root) and
// C+10 (root 372). After it: C+10 (one pixel, 10 in its low 8 bits), 248 (C+2: C+10's string
// and 248), C+3, the code about to be defined (C+3: 248 248), C+2 (walked: root 372 248; C+4:
// 248 248 and root as its last character), then C+4 and the end code. Pixels 17 to 19, the
// string of C+4, are 248 248 204: only the root's low 8 bits are a pixel.
Bytes TableCodeAfterClear(int minCodeSize, unsigned root) {
  const unsigned c = 1u << minCodeSize;
  const int w = minCodeSize + 1;
  std::vector<Code> codes = {{c, w}};
  for (int i = 0; i < 8; ++i) codes.push_back({0, w});
  for (unsigned code : {root, 372u, c, c + 10, 248u, c + 3, c + 2, c + 4, c + 1})
    codes.push_back({code, w});
  return Stream(codes);
}
const std::vector<std::uint8_t> kTableCodeAfterClearPixels = {
    0, 0, 0, 0, 0, 0, 0, 0, 204, 116, 10, 248, 248, 248, 204, 116, 248, 248, 248, 204};
std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> pixels, std::size_t size) {
  pixels.resize(size, 0);
  return pixels;
}

Bytes CutShort(const std::vector<Code>& codes, std::uint8_t claimedLength) {
  // One sub-block that claims more bytes than the file holds.
  Bytes packed = PackCodes(codes);
  Bytes b = {claimedLength};
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StreamTest,
    ::testing::
        Values(StreamCase{"roots", 8, 3, 1, Stream(Nine({kC, 1, 2, 3, kE})), {1, 2, 3}, true},
               StreamCase{"clear runs count as one",
                          8,
                          3,
                          1,
                          Stream(Nine({kC, kC, kC, 1, 2, kC, kC, 3, kE})),
                          {1, 2, 3},
                          true},
               StreamCase{"clear then end", 8, 2, 1, Stream(Nine({kC, kE})), {0, 0}, true},
               StreamCase{"table codes",
                          8,
                          6,
                          1,
                          Stream(Nine({kC, 1, 2, 258, 259, kE})),
                          {1, 2, 1, 2, 2, 1},
                          true},
               StreamCase{"code equal to nextFree",
                          8,
                          7,
                          1,
                          Stream(Nine({kC, 1, 2, 258, 260, kE})),
                          {1, 2, 1, 2, 1, 2, 1},
                          true},
               StreamCase{"code equal to nextFree right after the first",
                          8,
                          3,
                          1,
                          Stream(Nine({kC, 4, 258, kE})),
                          {4, 4, 4},
                          true},
               StreamCase{"code beyond nextFree",
                          8,
                          4,
                          1,
                          Stream(Nine({kC, 1, 2, 260, 3, kE})),
                          {1, 2, 0, 0},
                          false},
               StreamCase{"minCodeSize 2 widens at 8",
                          2,
                          5,
                          1,
                          Stream({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}, {5, 4}}),
                          {1, 2, 3, 1, 2},
                          true},
               StreamCase{"the worked example of docs/decoder.md",
                          2,
                          7,
                          1,
                          Stream({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}, {5, 4}}),
                          {1, 2, 1, 2, 1, 2, 1},
                          true},
               StreamCase{"codes split over one-byte sub-blocks",
                          8,
                          7,
                          1,
                          Stream(Nine({kC, 1, 2, 258, 260, kE}), {1}),
                          {1, 2, 1, 2, 1, 2, 1},
                          true},
               StreamCase{"codes split over uneven sub-blocks",
                          8,
                          7,
                          1,
                          Stream(Nine({kC, 1, 2, 258, 260, kE}), {2, 1, 3}),
                          {1, 2, 1, 2, 1, 2, 1},
                          true},
               StreamCase{"end code in mid sub-block",
                          8,
                          2,
                          1,
                          WithTail(Stream(Nine({kC, 1, 2, kE})), {0x2A, 0x2A, 0x2A, 0x3B}),
                          {1, 2},
                          true},
               StreamCase{"a sub-block behind the end code's is read as an introducer",
                          8,
                          2,
                          1,
                          [] {
                            Bytes b = SubBlocks(PackCodes(Nine({kC, 1, 2, kE})));
                            b.insert(b.end(), {3, 9, 9, 9, 0});
                            return b;
                          }(),
                          {1, 2},
                          false,
                          {"Unknown GIF extension type."}},
               StreamCase{"a sub-block of length 3Bh behind the end code's ends the file",
                          8,
                          2,
                          1,
                          [] {
                            Bytes b = SubBlocks(PackCodes(Nine({kC, 1, 2, kE})));
                            b.push_back(0x3B);
                            b.insert(b.end(), 0x3B, 0x2A);
                            b.push_back(0);
                            return b;
                          }(),
                          {1, 2},
                          false},
               StreamCase{
                   "kStreamRanOut: a stream that runs out before its end code ends the image",
                   8,
                   3,
                   1,
                   Stream(Nine({kC, 1, 2})),
                   {1, 2, 0},
                   true},
               StreamCase{"FirstCodeAsAfterAClear: no clear code first",
                          8,
                          3,
                          1,
                          Stream(Nine({1, 258, kE})),
                          {1, 1, 1},
                          true},
               StreamCase{"kWalkLongerThanTheStack: a walk in a circle breaks the picture",
                          2,
                          8,
                          1,
                          Stream({{4, 3}, {7, 3}, {6, 3}, {7, 3}, {6, 4}, {5, 4}}),
                          {7, 0, 0, 7, 0, 0, 0, 0},
                          false},
               StreamCase{"kCodesTooWide: minCodeSize 12 breaks the picture, nothing read",
                          12,
                          2,
                          1,
                          Stream({{4096, 13}, {1, 13}, {4097, 13}}),
                          {0, 0},
                          false},
               StreamCase{"kWidestMinCodeSize: minCodeSize 11 decodes",
                          11,
                          4,
                          1,
                          Stream({{2048, 12}, {1, 12}, {2047, 12}, {2050, 12}, {2049, 12}}),
                          {1, 255, 1, 255},
                          true},
               StreamCase{"a table code after a clear, then a root with high bits, minCodeSize 9",
                          9, 320, 1, TableCodeAfterClear(9, 460),
                          Padded(kTableCodeAfterClearPixels, 320), true},
               StreamCase{"a table code after a clear, then a root with high bits, minCodeSize 10",
                          10, 320, 1, TableCodeAfterClear(10, 972),
                          Padded(kTableCodeAfterClearPixels, 320), true},
               StreamCase{"a table code after a clear, then a root with high bits, minCodeSize 11",
                          11, 320, 1, TableCodeAfterClear(11, 1996),
                          Padded(kTableCodeAfterClearPixels, 320), true},
               StreamCase{
                   "a table code after a clear, then a root with high bits, across a row end", 9,
                   18, 2, TableCodeAfterClear(9, 460), Padded(kTableCodeAfterClearPixels, 36),
                   true},
               StreamCase{"kTinyCodesWidenAtOnce: minCodeSize 1 widens after the first code",
                          1,
                          5,
                          1,
                          Stream({{2, 2}, {1, 2}, {0, 3}, {4, 3}, {3, 3}}),
                          {1, 0, 1, 0, 0},
                          true},
               StreamCase{"kTinyCodesWidenAtOnce: minCodeSize 0",
                          0,
                          3,
                          1,
                          Stream({{1, 1}, {0, 1}, {0, 2}, {0, 3}, {2, 3}}),
                          {0, 0, 0},
                          true}),
    ByWhat());

// A file that ends inside a data sub-block: the missing bytes read as zeros (code 0, colour
// 0 at 9 bits), and the routine returns once the file's end is met.
TEST(StreamEnds, InsideASubBlock) {
  Bytes file = GifBuilder().Header().Image(0, 0, 4, 1, 8).bytes();
  const Bytes data = CutShort(Nine({kC, 9, 8}), 200);
  file.insert(file.end(), data.begin(), data.end());
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(r.fileClosedAfter);
  EXPECT_TRUE(r.Messages().empty());
  EXPECT_EQ(r.Pixel(0, 0), 9);
  EXPECT_EQ(r.Pixel(1, 0), 8);
}

// ---- Widths and the full table -----------------------------------------------------------

// Root codes only: after a clear the first code makes no entry and every later one makes
// one, from 258 on. So 255 codes are read at 9 bits (the last makes entry 511), the next 512
// at 10, 1024 at 11 and 2048 at 12, which fill the table up to entry 4095; more codes stay
// 12 bits wide and make no entry until a clear code starts again at 9.
TEST(CodeWidths, GrowAt512And1024And2048AndStopAt12) {
  std::vector<Code> codes = {{kC, 9}};
  std::vector<std::uint8_t> pixels;
  auto colour = [](std::size_t i) { return static_cast<unsigned>((i * 37 + 11) % 256); };
  const struct {
    int count, width;
  } schedule[] = {{255, 9}, {512, 10}, {1024, 11}, {2048, 12}, {100, 12}};
  for (const auto& part : schedule) {
    for (int i = 0; i < part.count; ++i) {
      const unsigned c = colour(pixels.size());
      codes.push_back({c, part.width});
      pixels.push_back(static_cast<std::uint8_t>(c));
    }
  }
  // With the table full: entry 258 + j holds the string of root code j followed by code
  // j + 1 (counting from the first code after the clear). Entry 4095 is the last one made.
  for (unsigned entry : {258u, 300u, 4095u}) {
    codes.push_back({entry, 12});
    pixels.push_back(static_cast<std::uint8_t>(colour(entry - 258)));
    pixels.push_back(static_cast<std::uint8_t>(colour(entry - 257)));
  }
  // A clear code at 12 bits; then 9 bits again, the table starting over from 258.
  codes.push_back({kC, 12});
  for (unsigned c : {5u, 6u, 258u}) codes.push_back({c, 9});
  for (unsigned p : {5u, 6u, 5u, 6u}) pixels.push_back(static_cast<std::uint8_t>(p));
  codes.push_back({kE, 9});

  const Bytes file =
      GifBuilder().Header().Image(0, 0, 320, 200, 8).Data(codes).Raw(Marker()).bytes();
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(r.pixels[i], pixels[i]) << "pixel " << i;
  }
  EXPECT_EQ(r.pixels[pixels.size()], 0);
  EXPECT_EQ(r.Pixel(319, 199), kMarker);
}

// ---- Rows: the pen, interlace passes, clipping --------------------------------------------

// Delivers `rows` rows of `width` pixels, row k in colour k + 1, as root codes (a clear code
// every 200 codes keeps them 9 bits wide).
std::vector<Code> Rows(unsigned width, unsigned rows) {
  std::vector<Code> codes;
  unsigned sinceClear = 200;
  for (unsigned k = 0; k < rows; ++k) {
    for (unsigned x = 0; x < width; ++x) {
      if (sinceClear == 200) {
        codes.push_back({kC, 9});
        sinceClear = 0;
      }
      codes.push_back({(k + 1) % 256, 9});
      ++sinceClear;
    }
  }
  codes.push_back({kE, 9});
  return codes;
}

struct RowCase {
  const char* what;
  unsigned top, width, height;
  bool interlaced;
  unsigned rowsDelivered;
  std::vector<unsigned> order;  // screen rows in the order they are drawn
};

class RowOrderTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowOrderTest, DrawsRowsInOrder) {
  const RowCase& c = GetParam();
  const Bytes file = GifBuilder()
                         .Header()
                         .Image(0, c.top, c.width, c.height, 8, c.interlaced)
                         .Data(Rows(c.width, c.rowsDelivered))
                         .bytes();
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  std::vector<int> expectedColourOfRow(200, 0);
  for (std::size_t k = 0; k < c.order.size(); ++k) {
    if (c.order[k] < 200) expectedColourOfRow[c.order[k]] = static_cast<int>((k + 1) % 256);
  }
  for (unsigned y = 0; y < 200; ++y) {
    for (unsigned x = 0; x < 320; ++x) {
      const int expected = x < c.width ? expectedColourOfRow[y] : 0;
      ASSERT_EQ(r.Pixel(static_cast<int>(x), static_cast<int>(y)), expected)
          << "x " << x << " y " << y;
    }
  }
}

std::vector<unsigned> Range(unsigned from, unsigned to, unsigned step) {
  std::vector<unsigned> v;
  for (unsigned y = from; y < to; y += step) v.push_back(y);
  return v;
}
std::vector<unsigned> Join(std::initializer_list<std::vector<unsigned>> parts) {
  std::vector<unsigned> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowOrderTest,
    ::testing::Values(
        RowCase{"plain 320x200", 0, 320, 200, false, 200, Range(0, 200, 1)},
        RowCase{"interlaced 320x200", 0, 320, 200, true, 200,
                Join({Range(0, 200, 8), Range(4, 200, 8), Range(2, 200, 4), Range(1, 200, 2)})},
        RowCase{"interlaced top 50 height 16",
                50,
                3,
                16,
                true,
                16,
                {50, 58, 54, 62, 52, 56, 60, 64, 51, 53, 55, 57, 59, 61, 63, 65}},
        RowCase{"interlaced height 3", 0, 2, 3, true, 3, {0, 2, 1}},
        RowCase{"interlaced height 1", 0, 2, 1, true, 1, {0}},
        RowCase{"interlaced height 3, rows go on below", 0, 2, 3, true, 5, {0, 2, 1, 3, 5}},
        RowCase{"interlaced height 5", 0, 2, 5, true, 5, {0, 4, 2, 1, 3}},
        RowCase{"plain rows go on below the image", 10, 4, 2, false, 5, {10, 11, 12, 13, 14}},
        RowCase{"rows below row 199 are not drawn",
                197,
                4,
                10,
                false,
                10,
                {197, 198, 199, 200, 201, 202, 203, 204, 205, 206}},
        RowCase{
            "interlaced across the bottom edge", 190, 2, 20, true, 20, {190, 198, 206, 194, 202,
                                                                        192, 196, 200, 204, 208,
                                                                        191, 193, 195, 197, 199,
                                                                        201, 203, 205, 207, 209}}),
    ByWhat());

// An image 40 wide at column 300 loses its right 20 columns in every row; nothing wraps.
TEST(Clipping, RightEdge) {
  std::vector<Code> codes = {{kC, 9}};
  int n = 0;
  for (unsigned y = 0; y < 3; ++y) {
    for (unsigned x = 0; x < 40; ++x) {
      codes.push_back({(y * 40 + x) % 250 + 1, 9});
      if (++n == 200) {
        codes.push_back({kC, 9});
        n = 0;
      }
    }
  }
  codes.push_back({kE, 9});
  const Bytes file = GifBuilder().Header().Image(300, 5, 40, 3, 8).Data(codes).bytes();
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      int expected = 0;
      if (y >= 5 && y < 8 && x >= 300) expected = ((y - 5) * 40 + (x - 300)) % 250 + 1;
      ASSERT_EQ(r.Pixel(x, y), expected) << "x " << x << " y " << y;
    }
  }
}

// An image far off the screen, or with a width or height of 0, draws only what reaches the
// screen and ends well.
struct OffScreenCase {
  const char* what;
  unsigned left, top, width, height;
  std::uint8_t atOrigin;
};

class OffScreenTest : public ::testing::TestWithParam<OffScreenCase> {};

TEST_P(OffScreenTest, DrawsNothingOffTheScreenAndEndsWell) {
  const OffScreenCase& c = GetParam();
  const Bytes file = GifBuilder()
                         .Header()
                         .Image(c.left, c.top, c.width, c.height, 8)
                         .Data(Nine({kC, 7, 7, 7, 7, 7, kE}))
                         .Raw(Marker())
                         .bytes();
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  EXPECT_EQ(r.Pixel(0, 0), c.atOrigin);
  EXPECT_EQ(r.Pixel(319, 199), kMarker);
  if (c.width == 0) {  // the pen never meets the right edge: one long row
    EXPECT_EQ(r.Pixel(4, 0), 7);
    EXPECT_EQ(r.Pixel(0, 1), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Clipping, OffScreenTest,
                         ::testing::Values(OffScreenCase{"right of the screen", 400, 0, 2, 2, 0},
                                           OffScreenCase{"below the screen", 0, 300, 2, 2, 0},
                                           OffScreenCase{"every field at its largest", 65535, 65535,
                                                         65535, 65535, 0},
                                           OffScreenCase{"width 0", 0, 0, 0, 2, 7},
                                           OffScreenCase{"height 0", 0, 0, 2, 0, 7}),
                         ByWhat());

// ---- The wait between frames ---------------------------------------------------------------

Bytes Frames(const std::vector<std::pair<unsigned, unsigned>>& origins) {
  GifBuilder b;
  b.Header();
  std::uint8_t colour = 1;
  for (const auto& [x, y] : origins) {
    b.Image(x, y, 3, 1, 8).Data(Nine({kC, colour, colour, colour, kE}));
    ++colour;
  }
  b.Trailer();
  return b.bytes();
}

TEST(FrameWait, SecondFrameAtTheOriginWaitsForTheNextTick) {
  const PictureResult r = RunPicture({{"p.gif", Frames({{0, 0}, {0, 0}})}}, "p.gif");
  ASSERT_FALSE(r.waits.empty());
  // While waiting: the second frame's first pixel is drawn, the rest is the first frame's.
  for (const Snapshot& s : r.waits) {
    EXPECT_EQ(s.pixels[0], 2);
    EXPECT_EQ(s.pixels[1], 1);
    EXPECT_EQ(s.pixels[2], 1);
  }
  EXPECT_EQ(r.Pixel(2, 0), 2);
  // The timer read at the start of the wait was passed: its next change has come.
  platform::ResetMachine();
  RecordingBackend clock(12 * 3600.0);
  platform::InstallBackend(&clock);
  const float t0 = ReadTimer();
  RecordingBackend end(r.clock);
  platform::InstallBackend(&end);
  const float t1 = ReadTimer();
  platform::InstallBackend(nullptr);
  EXPECT_GT(t1, t0);
  EXPECT_LT(r.clock - 12 * 3600.0, 0.1);  // one tick, about 1/18 second
}

struct WaitCase {
  const char* what;
  std::vector<std::pair<unsigned, unsigned>> origins;
  float frameDelay;
  double startClock;
  double minSeconds, maxSeconds;  // virtual time the call took
  bool waited;
};

class FrameWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(FrameWaitTest, WaitsOnlyWhereItShould) {
  const WaitCase& c = GetParam();
  PictureRunOptions options;
  options.frameDelay = c.frameDelay;
  options.startClock = c.startClock;
  const PictureResult r = RunPicture({{"p.gif", Frames(c.origins)}}, "p.gif", options);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(!r.waits.empty(), c.waited);
  double took = r.clock - c.startClock;
  if (took < 0) took += 86400.0;
  EXPECT_GE(took, c.minSeconds);
  EXPECT_LE(took, c.maxSeconds);
  const bool lastAtOrigin = c.origins.back() == std::pair<unsigned, unsigned>(0, 0);
  EXPECT_EQ(r.Pixel(0, 0), lastAtOrigin ? c.origins.size() : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameWaitTest,
    ::testing::Values(
        WaitCase{"one frame", {{0, 0}}, 0, 43200, 0, 0, false},
        WaitCase{"frames at 10 10", {{10, 10}, {10, 10}, {10, 10}}, 5, 43200, 0, 0, false},
        WaitCase{"three frames, two waits", {{0, 0}, {0, 0}, {0, 0}}, 0, 43200, 0.05, 0.12, true},
        WaitCase{"half a second", {{0, 0}, {0, 0}}, 0.5f, 43200, 0.5, 0.6, true},
        WaitCase{"negative delay", {{0, 0}, {0, 0}}, -1, 43200, 0, 0, false},
        WaitCase{"one frame elsewhere does not arm", {{5, 0}, {0, 0}}, 0, 43200, 0, 0, false},
        WaitCase{"wait across midnight ends", {{0, 0}, {0, 0}}, 10, 86399.9, 0, 0.2, true}),
    ByWhat());

}  // namespace
}  // namespace laia::picture_test

namespace laia::picture_test {
namespace {

// The string table lives for the whole call: a damaged second image that walks entries its
// own stream never made reads them as the first image left them (here: never written, so
// zero). Its codes at 3 bits: clear, 7 (an entry not made: drawn as colour 7), then 6, the
// code about to be defined: oldCode 7's string (entry 7: prefix 0, suffix 0, so "0 0")
// followed by the first character of the string before, 7.
TEST(StringTable, EntriesNotMadeReadAsTheCallLeftThem) {
  const Bytes file = GifBuilder()
                         .Header()
                         .Image(0, 0, 4, 1, 8)
                         .Data(Nine({kC, 1, 2, 258, kE}))
                         .Image(0, 1, 4, 1, 2)
                         .Data({{4, 3}, {7, 3}, {6, 3}, {5, 3}})
                         .Raw(Marker())
                         .bytes();
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  const std::vector<int> row0 = {1, 2, 1, 2}, row1 = {7, 0, 0, 7};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(r.Pixel(x, 0), row0[static_cast<std::size_t>(x)]) << x;
    EXPECT_EQ(r.Pixel(x, 1), row1[static_cast<std::size_t>(x)]) << x;
  }
  EXPECT_EQ(r.Pixel(319, 199), kMarker);
}

}  // namespace
}  // namespace laia::picture_test
