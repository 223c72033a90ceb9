// The file side of the picture routine: the name rule, the existence and signature tests,
// the block loop, the colour tables and where its messages go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "gif_builder.h"
#include "picture_run.h"

namespace laia::picture_test {
namespace {

// Codes of a one-pixel image of `colour` at 9 bits: clear, the colour, end.
std::vector<Code> OnePixel(unsigned colour) {
  // At a minimum code size of 8 the clear code is 1 << 8 = 256, the end code is 257 and codes
  // start 9 bits wide, so an image fed from here has to be declared with 8. The colour must stay
  // below 256; a larger value would be a control code or a table entry.
  return {{256, 9}, {colour, 9}, {257, 9}};
}

// No colour table, one pixel at the origin. Its colour is 7 and not 0, because 0 is also what an
// undrawn picture screen holds; OpenTest looks for that 7 in the cases marked as shown.
Bytes SmallGif(std::string_view signature = "GIF89a") {
  return GifBuilder().Header(signature).Image(0, 0, 1, 1, 8).Data(OnePixel(7)).Trailer().bytes();
}

// ---- Name rule, existence and signature ------------------------------------------------

struct OpenCase {
  const char* what;
  std::map<std::string, Bytes> files;
  std::string name;
  std::vector<std::string> messages;  // what the routine printed
  bool shown;                         // the picture screen came on
};

class OpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, FindsOrReports) {
  const OpenCase& c = GetParam();
  const PictureResult r = RunPicture(c.files, c.name);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(r.fileClosedAfter);
  EXPECT_EQ(r.Messages(), c.messages);
  EXPECT_EQ(r.mode, c.shown ? kPictureMode : kWorldMode);
  if (c.shown) {
    EXPECT_EQ(r.Pixel(0, 0), 7);
  }
  // The routine's first note, right after the start mode's switch.
  ASSERT_GE(r.transcript.size(), 2u);
  // The note carries the name as given: for the case that finds title.GIF it still reads "picture
  // title".
  EXPECT_EQ(r.transcript[0], "mode 12h");
  EXPECT_EQ(r.transcript[1], "picture " + c.name);
}

// The existence test counts a file as there only when one of its first 16 bytes is not zero, so
// this content reads as a missing file.
const Bytes kZeros16(16, 0);
// A sound GIF behind 16 zero bytes must stay unfound, which shows that the test looks no further
// than byte 15.
Bytes ZerosThenGif() {
  Bytes b(16, 0);
  const Bytes gif = SmallGif();
  b.insert(b.end(), gif.begin(), gif.end());
  return b;
}
Bytes Padded(Bytes b, std::size_t n) {
  b.resize(n, 0);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenTest,
    ::testing::Values(
        OpenCase{"bare word gets .GIF", {{"title.GIF", SmallGif()}}, "title", {}, true},
        OpenCase{"bare word, file of that bare name",
                 {{"title", SmallGif()}},
                 "title",
                 {"File Not Found"},
                 false},
        OpenCase{"bare word, lower-case file: DOS names know no case",
                 {{"title.gif", SmallGif()}},
                 "title",
                 {},
                 true},
        OpenCase{"dotted name unchanged", {{"intro1.gif", SmallGif()}}, "intro1.gif", {}, true},
        OpenCase{"dot anywhere: never extended",
                 {{"a.b.GIF", SmallGif()}},
                 "a.b",
                 {"File Not Found"},
                 false},
        OpenCase{"dot anywhere, file found", {{"a.b", SmallGif()}}, "a.b", {}, true},
        OpenCase{"missing file", {}, "ecave.gif", {"File Not Found"}, false},
        OpenCase{"empty file", {{"e.gif", {}}}, "e.gif", {"File Not Found"}, false},
        OpenCase{"16 zero bytes", {{"z.gif", kZeros16}}, "z.gif", {"File Not Found"}, false},
        OpenCase{"5 zero bytes", {{"z.gif", Bytes(5, 0)}}, "z.gif", {"File Not Found"}, false},
        OpenCase{"16 zero bytes, then a GIF",
                 {{"z.gif", ZerosThenGif()}},
                 "z.gif",
                 {"File Not Found"},
                 false},
        OpenCase{"one non-zero byte at 15",
                 {{"z.gif",
                   [] {
                     Bytes b(16, 0);
                     // Index 15 is the last byte the existence test sees. The file therefore
                     // counts as present, and its zero start then fails the signature test.
                     b[15] = 1;
                     return b;
                   }()}},
                 "z.gif",
                 {"Not a GIF file."},
                 false},
        OpenCase{
            "short file, not a GIF", {{"s.gif", {'G', 'I'}}}, "s.gif", {"Not a GIF file."}, false},
        OpenCase{"lower-case signature",
                 {{"l.gif", SmallGif("gif89a")}},
                 "l.gif",
                 {"Not a GIF file."},
                 false},
        OpenCase{"any version bytes",
                 {{"v.gif", SmallGif("GIF\xFF"
                                     "00")}},
                 "v.gif",
                 {},
                 true},
        OpenCase{"GIF87a", {{"v.gif", SmallGif("GIF87a")}}, "v.gif", {}, true},
        OpenCase{"file ends after the signature",
                 {{"h.gif", Padded({'G', 'I', 'F'}, 3)}},
                 "h.gif",
                 {},
                 false}),
    ByWhat());

// Uses a real directory, because the check is on what the disk holds afterwards. The bare name
// "missing" is looked for with .GIF added, and an open that creates its file would leave that name
// in the listing.
TEST(ShowGifFiles, NeverCreatesOrChangesAFile) {
  // On disk: a missing name stays missing, a zero file stays as it was.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("laia-picture-" + std::to_string(::getpid()));
  // A directory left by an earlier process with the same id is cleared first, as a stray file
  // would break the listing check.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "zero.gif", std::ios::binary).write(std::string(16, '\0').data(), 16); }
  RecordingBackend backend(0);
  platform::ResetMachine();
  platform::InstallBackend(&backend);
  platform::SetCurrentDirectory(dir.string());
  const int status = platform::RunProgram([] {
    SetScreenMode(kWorldMode);
    ShowGif("missing", 0);
    ShowGif("zero.gif", 0);
  });
  // Undo the global settings: the backend is a local object whose address the platform holds, and
  // the directory is about to be deleted.
  platform::InstallBackend(nullptr);
  platform::SetCurrentDirectory(".");
  EXPECT_EQ(status, 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Comparing the whole listing catches a new file of any name; with one entry expected, the
  // iterator's unspecified order does not matter.
  EXPECT_EQ(names, std::vector<std::string>{"zero.gif"});
  EXPECT_EQ(std::filesystem::file_size(dir / "zero.gif"), 16u);
  std::filesystem::remove_all(dir);
  // Neither call reaches an image, so no second mode line appears, and the second message lands
  // one row lower, at 2 1, because both calls share one screen and cursor.
  EXPECT_EQ(backend.transcript,
            (std::vector<std::string>{"mode 12h", "picture missing", "message File Not Found",
                                      "text 1 1 File Not Found", "picture zero.gif",
                                      "message File Not Found", "text 2 1 File Not Found"}));
}

// ---- Block loop ---------------------------------------------------------------------------

struct BlockCase {
  const char* what;
  Bytes file;
  int startMode;
  std::vector<std::string> messages;
  int mode;           // after the call
  int pixelAtOrigin;  // colour at (0, 0) afterwards, -1: not looked at
};

class BlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTest, WalksTheBlocks) {
  const BlockCase& c = GetParam();
  PictureRunOptions options;
  options.startMode = c.startMode;
  const PictureResult r = RunPicture({{"p.gif", c.file}}, "p.gif", options);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(r.fileClosedAfter);
  EXPECT_EQ(r.Messages(), c.messages);
  EXPECT_EQ(r.mode, c.mode);
  // The origin is skipped where no image was drawn and where a message printed over the picture
  // has covered it.
  if (c.pixelAtOrigin >= 0) {
    EXPECT_EQ(r.Pixel(0, 0), c.pixelAtOrigin);
  }
}

// Where a file has two images they draw 9 and then 3 at the same pixel, so in the trailer case
// reading on would show as 3. The 300 extension bytes need more than one sub-block, since a
// sub-block's length is a single byte. The last case announces 200 bytes and has three: the
// missing ones read as zeros, the next length is 0, and the end of the file stops the loop without
// a message.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockTest,
    ::testing::Values(
        BlockCase{"no image", GifBuilder().Header("GIF89a", ColourTable(1), 1).Trailer().bytes(),
                  kWorldMode, {}, kWorldMode, -1},
        BlockCase{"zero bytes between blocks",
                  GifBuilder()
                      .Header()
                      .Raw({0, 0, 0, 0})
                      .Image(0, 0, 1, 1, 8)
                      .Data(OnePixel(9))
                      .Raw({0, 0, 0})
                      .Trailer()
                      .bytes(),
                  kWorldMode, {}, kPictureMode, 9},
        BlockCase{"extensions of any label skipped",
                  GifBuilder()
                      .Header()
                      .Extension(0xF9, {4, 0, 0, 0, 0})
                      .Extension(0x77, Bytes(300, 0x2A))
                      .Extension(0xFE, {})
                      .Image(0, 0, 1, 1, 8)
                      .Data(OnePixel(9))
                      .Trailer()
                      .bytes(),
                  kWorldMode, {}, kPictureMode, 9},
        BlockCase{"no trailer", GifBuilder().Header().Image(0, 0, 1, 1, 8).Data(OnePixel(9)).bytes(),
                  kWorldMode, {}, kPictureMode, 9},
        BlockCase{"trailer ends it: image behind not drawn",
                  GifBuilder()
                      .Header()
                      .Image(0, 0, 1, 1, 8)
                      .Data(OnePixel(9))
                      .Trailer()
                      .Image(0, 0, 1, 1, 8)
                      .Data(OnePixel(3))
                      .bytes(),
                  kWorldMode, {}, kPictureMode, 9},
        BlockCase{"unknown introducer before the image, world screen",
                  GifBuilder().Header().Raw({0x2A}).Image(0, 0, 1, 1, 8).Data(OnePixel(9)).bytes(),
                  kWorldMode, {"Unknown GIF extension type."}, kWorldMode, -1},
        BlockCase{"unknown introducer before the image, text mode",
                  GifBuilder().Header().Raw({0x01}).bytes(), 0, {"Unknown GIF extension type."},
                  kTextMode, -1},
        BlockCase{"unknown introducer after the image",
                  GifBuilder()
                      .Header()
                      .Image(0, 0, 1, 1, 8)
                      .Data(OnePixel(9))
                      .Raw({0xFF})
                      .Image(0, 0, 1, 1, 8)
                      .Data(OnePixel(3))
                      .bytes(),
                  kWorldMode, {"Unknown GIF extension type."}, kPictureMode, -1},
        BlockCase{"file ends inside the global table",
                  [] {
                    Bytes b = GifBuilder().Header("GIF89a", ColourTable(7), 7).bytes();
                    // 6 signature bytes and 7 of screen descriptor make 13; of the table's 768
                    // bytes 100 stay, 33 whole colours and one byte. The file is used up before an
                    // image is reached, so the screen mode never changes.
                    b.resize(13 + 100);
                    return b;
                  }(),
                  kWorldMode, {}, kWorldMode, -1},
        BlockCase{"file ends inside an extension",
                  GifBuilder().Header().Raw({0x21, 0xFE, 200, 1, 2, 3}).bytes(), kWorldMode, {},
                  kWorldMode, -1}),
    ByWhat());

// The message goes to the text cursor of the mode on at that moment: over the picture
// when an image was reached before it.
TEST(ShowGifMessages, PrintedInTheModeOfTheMoment) {
  // 0x2A is neither zero, extension (0x21), image (0x2C) nor trailer (0x3B), so the block loop
  // reports it and returns.
  const Bytes after =
      GifBuilder().Header().Image(0, 0, 1, 1, 8).Data(OnePixel(9)).Raw({0x2A}).bytes();
  const PictureResult r = RunPicture({{"p.gif", after}}, "p.gif");
  EXPECT_EQ(r.transcript, (std::vector<std::string>{"mode 12h", "picture p.gif", "mode 13h",
                                                    "message Unknown GIF extension type.",
                                                    "text 1 1 Unknown GIF extension type."}));
  // The 8 x 8 glyphs covered the pixel at the origin with a whole text cell.
  EXPECT_EQ(r.mode, kPictureMode);

  const Bytes before = GifBuilder().Header().Raw({0x2A}).bytes();
  const PictureResult w = RunPicture({{"p.gif", before}}, "p.gif");
  EXPECT_EQ(w.transcript, (std::vector<std::string>{"mode 12h", "picture p.gif",
                                                    "message Unknown GIF extension type.",
                                                    "text 1 1 Unknown GIF extension type."}));
}

// ---- Colour tables ------------------------------------------------------------------------

struct TableCase {
  // The three-bit size field of the header; the table has 2 to the power of sizeBits + 1 colours,
  // so 2 means 8.
  int sizeBits;
  int colourCount;
};

class TableSizeTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableSizeTest, LoadsExactlyTheTable) {
  const TableCase& c = GetParam();
  const Bytes table = ColourTable(c.sizeBits, 17);
  // Guards the indexing below, which takes three bytes for each colour up to colourCount - 1.
  ASSERT_EQ(table.size(), static_cast<std::size_t>(3 * c.colourCount));
  const Bytes file = GifBuilder()
                         .Header("GIF89a", table, c.sizeBits)
                         .Image(0, 0, 1, 1, 8)
                         .Data(OnePixel(0))
                         .Trailer()
                         .bytes();
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  const Palette defaults = DefaultPalette(kPictureMode);
  for (int k = 0; k < 256; ++k) {
    for (int rgb = 0; rgb < 3; ++rgb) {
      // Entries past the table must keep what the mode switch loaded. With sizeBits 2, entry 7
      // takes bytes 21 to 23 of the table, each divided by 4, and entry 8 is already a default.
      const int expected = k < c.colourCount ? table[static_cast<std::size_t>(3 * k + rgb)] / 4
                                             : defaults[static_cast<std::size_t>(k)][rgb];
      ASSERT_EQ(r.palette[static_cast<std::size_t>(k)][rgb], expected) << "entry " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TableSizeTest,
                         ::testing::Values(TableCase{0, 2}, TableCase{1, 4}, TableCase{2, 8},
                                           TableCase{3, 16}, TableCase{4, 32}, TableCase{5, 64},
                                           TableCase{6, 128}, TableCase{7, 256}),
                         [](const ::testing::TestParamInfo<TableCase>& p) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ, so the count makes a name such as 8Colours.
                           return std::to_string(p.param.colourCount) + "Colours";
                         });

TEST(ShowGifColours, BytesBecomeSixBitValues) {
  // Twelve bytes are four colours, hence size field 1. The values sit on both sides of the
  // rounding: 4 / 4 = 1 but 3 / 4 = 0, 252 / 4 = 63 but 251 / 4 = 62.
  const Bytes table = {255, 4, 3, 0, 1, 2, 128, 252, 251, 7, 8, 9};
  const Bytes file =
      GifBuilder().Header("GIF89a", table, 1).Image(0, 0, 1, 1, 8).Data(OnePixel(0)).bytes();
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  const std::vector<std::array<std::uint8_t, 3>> expected = {
      {63, 1, 0}, {0, 0, 0}, {32, 63, 62}, {1, 2, 2}};
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(r.palette[k], expected[k]) << k;
}

// Global table, then a local one, then none: the third image gets the local table again.
// Each image starts at the origin, so the frame wait before the rest of the second and third
// shows the registers as that image loaded them.
TEST(ShowGifColours, GlobalThenLocalThenLocalAgain) {
  const Bytes global = ColourTable(7, 1);  // 256 entries
  // Two entries only, so that the registers from 2 on show whether the global colours survive the
  // local load.
  const Bytes local = ColourTable(0, 99);  // 2 entries
  const Bytes file = GifBuilder()
                         .Header("GIF89a", global, 7)
                         .Image(0, 0, 2, 1, 8)
                         .Data({{256, 9}, {1, 9}, {1, 9}, {257, 9}})
                         .Image(0, 0, 2, 1, 8, false, local, 0)
                         .Data({{256, 9}, {2, 9}, {2, 9}, {257, 9}})
                         .Image(0, 0, 2, 1, 8)
                         .Data({{256, 9}, {3, 9}, {3, 9}, {257, 9}})
                         .Trailer()
                         .bytes();
  const PictureResult r = RunPicture({{"p.gif", file}}, "p.gif");
  auto entry = [](const Bytes& t, int k) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(t[3 * k] / 4),
                                       static_cast<std::uint8_t>(t[3 * k + 1] / 4),
                                       static_cast<std::uint8_t>(t[3 * k + 2] / 4)};
  };
  // Three images draw at the origin but the first only arms the wait, so two are recorded. The
  // assertion also protects the two indexes below.
  ASSERT_EQ(r.waits.size(), 2u);
  // One set of expectations fits both waits, because the third image brings no table and the local
  // one is still in force.
  for (const Snapshot* s : {&r.waits[0], &r.waits[1]}) {
    EXPECT_EQ(s->palette[0], entry(local, 0));
    EXPECT_EQ(s->palette[1], entry(local, 1));
    EXPECT_EQ(s->palette[2], entry(global, 2));  // beyond the local table: the global's
    EXPECT_EQ(s->palette[255], entry(global, 255));
  }
  EXPECT_EQ(r.palette[1], entry(local, 1));
  EXPECT_EQ(r.palette[200], entry(global, 200));
  EXPECT_EQ(r.Pixel(0, 0), 3);
  EXPECT_EQ(r.Pixel(1, 0), 3);
}

// No table at all: a real switch leaves the mode's defaults; a screen already in picture
// mode keeps whatever the registers held.
TEST(ShowGifColours, NoTableKeepsTheRegisters) {
  const Bytes plain = GifBuilder().Header().Image(0, 0, 1, 1, 8).Data(OnePixel(5)).bytes();
  const PictureResult fresh = RunPicture({{"p.gif", plain}}, "p.gif");
  EXPECT_EQ(fresh.palette, DefaultPalette(kPictureMode));

  const Bytes coloured = GifBuilder()
                             .Header("GIF89a", ColourTable(7, 5), 7)
                             .Image(0, 0, 1, 1, 8)
                             .Data(OnePixel(5))
                             .bytes();
  // The second picture has to meet the registers the first one left, so both calls share one
  // machine and one program run.
  RecordingBackend backend(0);
  platform::ResetMachine();
  platform::InstallBackend(&backend);
  platform::ProvideMemoryFiles(std::map<std::string, Bytes>{{"c.gif", coloured}, {"p.gif", plain}});
  platform::RunProgram([] {
    ShowGif("c.gif", 0);
    ShowGif("p.gif", 0);
  });
  const Palette after = *platform::CurrentScreen().palette;
  platform::ProvideMemoryFiles(std::nullopt);
  platform::InstallBackend(nullptr);
  const Bytes t = ColourTable(7, 5);
  // Entry 77 starts at byte 3 * 77 = 231. A real switch in the second call would have put the
  // default colour there.
  EXPECT_EQ(after[77], (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(t[231] / 4),
                                                    static_cast<std::uint8_t>(t[232] / 4),
                                                    static_cast<std::uint8_t>(t[233] / 4)}));
  // One real switch only: the second picture went over the first.
  EXPECT_EQ(std::count(backend.transcript.begin(), backend.transcript.end(), "mode 13h"), 1);
}

}  // namespace
}  // namespace laia::picture_test
