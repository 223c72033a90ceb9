// The picture files as the game meets them: every name present, each a GIF file whose code
// streams begin with a clear code, decoded alike by giflib and by the game's own picture
// routine, with dark colour 0 and bright colour 15 for the text, calm text areas, the
// animations at the origin, and the title sitting on the credits picture's colours.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "art.h"
#include "backends/headless/headless.h"
#include "battle/battle.h"
#include "kit.h"
#include "picture/show_gif.h"
#include "services/services.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Palette6 = std::array<std::array<std::uint8_t, 3>, 256>;

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = {
      "intro1",   "intro2",  "intro3",   "intro4",  "intro5",   "mebrok1",  "title",    "talk1",
      "talk2",    "ecave",   "etower1",  "batt1",   "laiaatck", "tankyatc", "laiaspec", "tankyspc",
      "combatck", "enmatck", "winbatle", "mouse1",  "mouse2",   "mouse3",   "mouse4",   "mouse5",
      "mouse21",  "mouse22", "mouse23",  "mouse24", "mouse25",  "gm1",      "t1",       "t2",
      "t3",       "tt1",     "tt2",      "tt3",     "tt4"};
  return names;
}

const std::vector<std::string> kAnimations = {"laiaatck", "tankyatc", "laiaspec", "tankyspc",
                                              "combatck", "enmatck",  "winbatle"};

std::string PathOf(const std::string& name) {
  return std::string(LAIA_PICTURE_DIR) + "/" + name + ".gif";
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One image of a file as giflib reads it, with the colour table the game would load for it.
struct Image {
  int left, top, width, height;
  bool interlaced, localTable;
  std::vector<std::uint8_t> pixels;
  Palette6 colours;  // 6-bit, as the registers get them
};

struct Decoded {
  bool ok = false;
  bool globalTable = false;
  std::vector<Image> images;
};

Palette6 SixBit(const ColorMapObject* map) {
  Palette6 p{};
  for (int i = 0; map != nullptr && i < map->ColorCount && i < 256; ++i)
    p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(map->Colors[i].Red / 4),
                                      static_cast<std::uint8_t>(map->Colors[i].Green / 4),
                                      static_cast<std::uint8_t>(map->Colors[i].Blue / 4)};
  return p;
}

Decoded DecodeWithGiflib(const std::string& path) {
  Decoded d;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return d;
  if (DGifSlurp(gif) == GIF_OK) {
    d.ok = true;
    d.globalTable = gif->SColorMap != nullptr;
    Palette6 current = SixBit(gif->SColorMap);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      // The game keeps the last table it read: a local one replaces the current table for
      // this image and every later one.
      if (s.ImageDesc.ColorMap != nullptr) current = SixBit(s.ImageDesc.ColorMap);
      Image im{s.ImageDesc.Left,
               s.ImageDesc.Top,
               s.ImageDesc.Width,
               s.ImageDesc.Height,
               s.ImageDesc.Interlace,
               s.ImageDesc.ColorMap != nullptr,
               {},
               current};
      im.pixels.assign(s.RasterBits, s.RasterBits + s.ImageDesc.Width * s.ImageDesc.Height);
      d.images.push_back(std::move(im));
    }
  }
  DGifCloseFile(gif, &error);
  return d;
}

// The screen after all images are drawn at their places, clipped to 320 x 200.
std::vector<std::uint8_t> Compose(const Decoded& d) {
  std::vector<std::uint8_t> screen(320 * 200, 0);
  for (const Image& im : d.images)
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) {
        int sx = im.left + x, sy = im.top + y;
        if (sx < 320 && sy < 200)
          screen[static_cast<std::size_t>(sy) * 320 + sx] =
              im.pixels[static_cast<std::size_t>(y) * im.width + x];
      }
  return screen;
}

double Luma(const std::array<std::uint8_t, 3>& c) {
  return (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 63.0;
}

// Walks the raw file and gives, for every image, the first code of its stream.
std::vector<int> FirstCodes(const Bytes& b, std::vector<int>* minCodeSizes) {
  std::vector<int> codes;
  std::size_t p = 13;
  if (b.size() < 13) return codes;
  if (b[10] & 0x80) p += 3u * (1u << ((b[10] & 7) + 1));
  while (p < b.size()) {
    std::uint8_t intro = b[p++];
    if (intro == 0x3B) break;
    if (intro == 0x21) {
      ++p;
      while (p < b.size() && b[p] != 0) p += b[p] + 1u;
      ++p;
    } else if (intro == 0x2C) {
      if (p + 9 > b.size()) break;
      std::uint8_t packed = b[p + 8];
      p += 9;
      if (packed & 0x80) p += 3u * (1u << ((packed & 7) + 1));
      if (p + 3 > b.size()) break;
      int minCode = b[p++];
      minCodeSizes->push_back(minCode);
      // The first code: minCode + 1 bits from the low end of the first data bytes.
      unsigned bits = b[p + 1] | (static_cast<unsigned>(b[p + 2]) << 8);
      codes.push_back(static_cast<int>(bits & ((1u << (minCode + 1)) - 1)));
      while (p < b.size() && b[p] != 0) p += b[p] + 1u;
      ++p;
    } else {
      break;
    }
  }
  return codes;
}

TEST(PictureFiles, EveryNameIsAGifFileWhoseStreamsBeginWithAClearCode) {
  ASSERT_EQ(Names().size(), 37u);
  for (const auto& name : Names()) {
    SCOPED_TRACE(name);
    Bytes b = ReadFile(PathOf(name));
    ASSERT_GE(b.size(), 16u);
    std::string head(b.begin(), b.begin() + 6);
    EXPECT_TRUE(head == "GIF87a" || head == "GIF89a") << head;
    EXPECT_EQ(b.back(), 0x3B) << "ends with the trailer";
    std::vector<int> minCodes;
    std::vector<int> first = FirstCodes(b, &minCodes);
    ASSERT_FALSE(first.empty());
    for (std::size_t i = 0; i < first.size(); ++i) {
      EXPECT_LE(minCodes[i], 11);
      EXPECT_EQ(first[i], 1 << minCodes[i]) << "image " << i;
    }
    Decoded d = DecodeWithGiflib(PathOf(name));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.images.size(), first.size());
  }
}

TEST(PictureFiles, TheGamesDecoderShowsWhatGiflibReads) {
  for (const auto& name : Names()) {
    SCOPED_TRACE(name);
    Decoded d = DecodeWithGiflib(PathOf(name));
    ASSERT_TRUE(d.ok);
    laia::headless::RunOptions options;
    options.directory = LAIA_PICTURE_DIR;
    std::string file = name + ".gif";
    auto r = laia::headless::Run([&] { laia::ShowGif(file, 0); }, options);
    ASSERT_EQ(r.mode, 0x13);
    ASSERT_EQ(r.pixels.size(), 64000u);
    EXPECT_TRUE(r.pixels == Compose(d));
    EXPECT_TRUE(r.palette == d.images.back().colours);
    // An animation waits a timer tick before every frame at the origin but the first.
    if (d.images.size() > 1) {
      EXPECT_GT(r.clock, options.startClock);
    }
  }
}

TEST(PictureFiles, TogetherTheyStaySmall) {
  std::size_t total = 0;
  for (const auto& name : Names()) total += ReadFile(PathOf(name)).size();
  EXPECT_LT(total, 1536u * 1024u);
  EXPECT_GT(total, 37u * 1000u) << "every picture holds a real drawing";
}

TEST(PictureFiles, TextColoursAreDarkZeroAndBrightFifteenInEveryTable) {
  for (const auto& name : Names()) {
    SCOPED_TRACE(name);
    Decoded d = DecodeWithGiflib(PathOf(name));
    ASSERT_TRUE(d.ok);
    // The colours left loaded when the picture is done are the ones text is painted in.
    const Palette6& last = d.images.back().colours;
    EXPECT_LT(Luma(last[0]), 0.12);
    EXPECT_GT(Luma(last[15]), 0.85);
    EXPECT_GT(Luma(last[15]) - Luma(last[0]), 0.75);
  }
}

TEST(PictureFiles, AnimationsHaveTenFramesOrMoreAllAtTheOrigin) {
  for (const auto& name : kAnimations) {
    SCOPED_TRACE(name);
    Decoded d = DecodeWithGiflib(PathOf(name));
    ASSERT_TRUE(d.ok);
    EXPECT_GE(d.images.size(), 10u);
    for (const Image& im : d.images) {
      EXPECT_EQ(im.left, 0);
      EXPECT_EQ(im.top, 0);
    }
    EXPECT_EQ(d.images.front().width, 320);
    EXPECT_EQ(d.images.front().height, 200);
  }
}

TEST(PictureFiles, TheDecoderFeaturesAreAllInUse) {
  int interlaced = 0, localOnly = 0, localInAnimation = 0, smaller = 0;
  for (const auto& name : Names()) {
    Decoded d = DecodeWithGiflib(PathOf(name));
    ASSERT_TRUE(d.ok);
    for (const Image& im : d.images) {
      interlaced += im.interlaced;
      if (im.localTable && d.globalTable) ++localInAnimation;
      if (im.width < 320 && im.height < 200 && im.left > 0 && im.top > 0) ++smaller;
    }
    if (!d.globalTable) ++localOnly;
  }
  EXPECT_GE(interlaced, 5);
  EXPECT_GE(localOnly, 5);
  EXPECT_GE(localInAnimation, 3);
  EXPECT_GE(smaller, 1);
}

// The title lands on the credits picture without a clear: the credits' pixels around it
// must keep their colours when the title's table is loaded.
TEST(PictureFiles, TheTitleSitsOnTheCreditsColours) {
  Decoded credits = DecodeWithGiflib(PathOf("mebrok1"));
  Decoded title = DecodeWithGiflib(PathOf("title"));
  ASSERT_TRUE(credits.ok && title.ok);
  ASSERT_EQ(title.images.size(), 1u);
  const Image& t = title.images[0];
  EXPECT_GT(t.left, 0);
  EXPECT_GT(t.top, 0);
  EXPECT_LT(t.left + t.width, 320);
  EXPECT_LT(t.top + t.height, 200);
  std::vector<std::uint8_t> screen = Compose(credits);
  int checked = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool inside = x >= t.left && x < t.left + t.width && y >= t.top && y < t.top + t.height;
      if (inside) continue;
      std::uint8_t c = screen[static_cast<std::size_t>(y) * 320 + x];
      ASSERT_EQ(credits.images[0].colours[c], t.colours[c]) << "colour " << int(c);
      ++checked;
    }
  EXPECT_GT(checked, 40000);
}

// A pixel the game's opaque black text cells meet without a seam: black to the eye.
bool MeetsTheCells(const std::array<std::uint8_t, 3>& c) {
  return c[0] <= 3 && c[1] <= 3 && c[2] <= 3;
}

// Where the game prints its lines the picture stays dark and plain: every pixel of the text
// rows as black as the cells that are painted over them.
TEST(PictureFiles, TextRowsStayCalmAndDark) {
  struct Area {
    std::string name;
    int firstRow, lastRow, columns;  // text rows and columns of the picture screen, 1-based
  };
  // Conversations print up to six rows (the hungry man's trade), the visits two or three,
  // the game-over lines rows 1 to 4 from the map and rows 13 to 18 after a lost battle, and
  // the battle its rows 1 to 13 (see BattlePanelHoldsEveryLineOfTheBattle).
  const std::vector<Area> areas = {{"talk1", 1, 6, 40},   {"talk2", 1, 6, 40},  {"ecave", 1, 6, 40},
                                   {"etower1", 1, 6, 40}, {"batt1", 1, 13, 38}, {"gm1", 1, 4, 40},
                                   {"gm1", 13, 18, 40}};
  for (const Area& a : areas) {
    SCOPED_TRACE(a.name + " from row " + std::to_string(a.firstRow));
    Decoded d = DecodeWithGiflib(PathOf(a.name));
    ASSERT_TRUE(d.ok);
    std::vector<std::uint8_t> screen = Compose(d);
    const Palette6& colours = d.images.back().colours;
    int seams = 0;
    for (int y = (a.firstRow - 1) * 8; y < a.lastRow * 8; ++y)
      for (int x = 0; x < a.columns * 8; ++x)
        if (!MeetsTheCells(colours[screen[static_cast<std::size_t>(y) * 320 + x]])) ++seams;
    EXPECT_EQ(seams, 0);
  }
}

// Every cell the battle prints on its turn screen, found by playing battles on the headless
// machine: rows 1 to 11, the typed command on row 12 and whatever message a choice prints.
std::set<std::pair<int, int>> BattleCells(laia::BattleVariant variant, const std::string& keys,
                                          std::set<std::string>* lines) {
  laia::headless::RunOptions options;
  options.directory = LAIA_PICTURE_DIR;
  options.keys = keys;
  options.maxSeconds = 3600;
  auto r = laia::headless::Run(
      [variant] {
        laia::SetScreenMode(laia::kWorldMode);
        (void)laia::Battle(variant);  // only the cells the battle prints count
      },
      options);
  std::set<std::pair<int, int>> cells;
  std::string picture;
  for (const std::string& event : r.transcript) {
    std::istringstream in(event);
    std::string kind;
    in >> kind;
    if (kind == "picture") {
      in >> picture;
      continue;
    }
    if (picture != "batt1.gif") continue;
    int row = 0, column = 0;
    std::string text;
    if (kind == "text") {
      in >> row >> column;
      in.get();
      std::getline(in, text);
    } else if (kind == "input") {  // the command line, read from row 12, column 1
      row = 12;
      column = 1;
      in.get();
      std::getline(in, text);
    } else {
      continue;
    }
    lines->insert(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
      int c = column + static_cast<int>(i);
      cells.insert({row + (c - 1) / 40, (c - 1) % 40 + 1});
    }
  }
  return cells;
}

// The battle's lines at every row a turn typed without a mistake reaches, the longest of
// them included: each cell lies on the black of the turn screen's panel.
TEST(PictureFiles, BattlePanelHoldsEveryLineOfTheBattle) {
  std::set<std::string> lines;
  std::set<std::pair<int, int>> cells;
  // Drinks until refused, specials until refused, the combo twice, attacks, escapes; and
  // the tower's refusal to run.
  const std::string field =
      "6 Enter 6 Enter 6 Enter 3 Enter 3 Enter 3 Enter 5 Enter 5 Enter 1 Enter 2 Enter "
      "7 Enter 7 Enter 7 Enter 7 Enter 7 Enter 7 Enter";
  for (const auto& c : BattleCells(laia::BattleVariant::FieldBattle, field, &lines))
    cells.insert(c);
  for (const auto& c :
       BattleCells(laia::BattleVariant::TowerBattle, "7 Enter 4 Enter 4 Enter 4 Enter", &lines))
    cells.insert(c);
  for (const char* message :
       {"You have no uses left for this attack.", "You have no more healing drinks.",
        "Laia and Tanky got 700hp each.", "You can\xE2\x88\xA9t run from this battle!",
        "Laia and Tanky Combo-atack = 5"})
    EXPECT_TRUE(lines.count(message)) << "the runs reached " << message;
  int lastRow = 0, lastColumn = 0;
  for (auto [row, column] : cells) {
    lastRow = std::max(lastRow, row);
    lastColumn = std::max(lastColumn, column);
  }
  EXPECT_GE(lastRow, 13);
  EXPECT_GE(lastColumn, 38);

  Decoded d = DecodeWithGiflib(PathOf("batt1"));
  ASSERT_TRUE(d.ok);
  std::vector<std::uint8_t> screen = Compose(d);
  const Palette6& colours = d.images.back().colours;
  for (auto [row, column] : cells) {
    int off = 0;
    for (int y = (row - 1) * 8; y < row * 8; ++y)
      for (int x = (column - 1) * 8; x < column * 8; ++x)
        if (!MeetsTheCells(colours[screen[static_cast<std::size_t>(y) * 320 + x]])) ++off;
    EXPECT_EQ(off, 0) << "row " << row << ", column " << column;
  }
}

// At one timer tick before each frame, every animation lasts 1.5 to 2.5 seconds.
TEST(PictureAnimation, EachPlaysForOneAndAHalfToTwoAndAHalfSeconds) {
  for (const auto& name : kAnimations) {
    SCOPED_TRACE(name);
    laia::headless::RunOptions options;
    options.directory = LAIA_PICTURE_DIR;
    std::string file = name + ".gif";
    auto r = laia::headless::Run([&] { laia::ShowGif(file, 0); }, options);
    double seconds = r.clock - options.startClock;
    EXPECT_GE(seconds, 1.5);
    EXPECT_LE(seconds, 2.5);
  }
}

// Laia, Tanky and the people wear the same colours in every picture, graded only by the
// light of the picture they stand in: each picture's character entries are the shared ones
// under one light (per component an offset and a scale, the same for every entry, within
// the rounding of the 6-bit registers), a light that dims or tints but keeps every colour
// in its place among the others. No game rule asks for it (every picture loads its whole
// table, and the title, the one image drawn over another picture, is checked on its own);
// it is what keeps a character recognisable from picture to picture.
TEST(PictureFiles, TheCharactersWearTheirColoursUnderEachPicturesLight) {
  laia::picgen::Palette shared;
  laia::picgen::SetCharacterColours(shared);
  const int first = laia::picgen::ink::kOutline, count = laia::picgen::ink::kCharacters;
  int graded = 0;
  for (const auto& name : Names()) {
    SCOPED_TRACE(name);
    Decoded d = DecodeWithGiflib(PathOf(name));
    ASSERT_TRUE(d.ok);
    const Palette6& colours = d.images.front().colours;
    bool same = true;
    for (int component = 0; component < 3; ++component) {
      auto own = [&](int i) {
        const auto& c = shared.entry[static_cast<std::size_t>(i)];
        return static_cast<double>(component == 0 ? c.r : (component == 1 ? c.g : c.b));
      };
      auto seen = [&](int i) {
        return static_cast<double>(
            colours[static_cast<std::size_t>(i)][static_cast<std::size_t>(component)]);
      };
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (int i = first; i < first + count; ++i) {
        sx += own(i);
        sy += seen(i);
        sxx += own(i) * own(i);
        sxy += own(i) * seen(i);
        if (own(i) != seen(i)) same = false;
      }
      const double scale = (count * sxy - sx * sy) / (count * sxx - sx * sx);
      const double offset = (sy - scale * sx) / count;
      EXPECT_GE(scale, 0.5) << "component " << component << ": the light keeps the colours apart";
      EXPECT_LE(scale, 1.02) << "component " << component << ": a light never stretches them";
      for (int i = first; i < first + count; ++i)
        EXPECT_LE(std::abs(seen(i) - (scale * own(i) + offset)), 1.0)
            << "entry " << i << " component " << component << " is not under the one light";
    }
    if (!same) ++graded;
  }
  EXPECT_GE(graded, 5) << "the dusk, sunrise, afternoon and night pictures grade their characters";
}

TEST(PictureFiles, TheBuildWritesWhatTheDrawingsGiveEveryTime) {
  auto first = laia::picgen::AllPictures();
  auto second = laia::picgen::AllPictures();
  ASSERT_EQ(first.size(), Names().size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].name);
    Bytes a = laia::picgen::EncodeGif(first[i]);
    EXPECT_TRUE(a == laia::picgen::EncodeGif(second[i]));
    EXPECT_TRUE(a == ReadFile(std::string(LAIA_PICTURE_DIR) + "/" + first[i].name));
  }
}

}  // namespace

namespace {

// What the encoder was given comes back out of giflib unchanged: the rows of interlaced
// images in their places, every frame's rectangle and colour table.
TEST(PictureEncoder, GiflibReadsBackEveryFrameAsDrawn) {
  for (const auto& picture : laia::picgen::AllPictures()) {
    SCOPED_TRACE(picture.name);
    Bytes bytes = laia::picgen::EncodeGif(picture);
    std::string path = ::testing::TempDir() + "/encoded-" + picture.name;
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    Decoded d = DecodeWithGiflib(path);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.images.size(), picture.frames.size());
    EXPECT_EQ(d.globalTable, picture.globalPalette.has_value());
    for (std::size_t i = 0; i < picture.frames.size(); ++i) {
      const auto& f = picture.frames[i];
      const Image& im = d.images[i];
      EXPECT_EQ(im.left, f.left);
      EXPECT_EQ(im.top, f.top);
      EXPECT_EQ(im.width, f.width);
      EXPECT_EQ(im.height, f.height);
      EXPECT_EQ(im.interlaced, f.interlaced);
      EXPECT_EQ(im.localTable, f.localPalette.has_value());
      EXPECT_TRUE(im.pixels == f.pixels) << "frame " << i;
      if (f.localPalette) {
        for (int k = 0; k < 256; ++k) {
          const auto& c = f.localPalette->entry[static_cast<std::size_t>(k)];
          ASSERT_EQ(im.colours[static_cast<std::size_t>(k)],
                    (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(c.r),
                                                 static_cast<std::uint8_t>(c.g),
                                                 static_cast<std::uint8_t>(c.b)}))
              << "frame " << i << " entry " << k;
        }
      }
    }
  }
}

// An animation frame reaches from the origin to the last pixel that changed; a flash
// carries its own colours and the next frame brings the usual ones back.
TEST(PictureAnimation, FramesStartAtTheOriginAndFlashesAreUndone) {
  using laia::picgen::Animation;
  using laia::picgen::Canvas;
  using laia::picgen::Palette;
  Palette usual;
  usual.Set(1, {10, 20, 30});
  Palette flash = usual;
  flash.Set(1, {63, 63, 63});
  Canvas a;
  Animation anim(a, usual);
  Canvas b = a;
  b.Put(40, 30, 1);
  b.Put(7, 90, 1);
  anim.Add(b);         // changes reach x 40 and y 90
  anim.Add(b, flash);  // nothing moves, the colours change
  Canvas c = b;
  c.Put(319, 199, 1);
  anim.Add(c);  // the far corner, with the usual colours again
  anim.Add(c);  // nothing at all
  auto frames = anim.Take();
  struct Want {
    int width, height;
    bool local;
    int colour1Red;
  };
  const Want want[] = {{320, 200, false, -1},
                       {41, 91, false, -1},
                       {1, 1, true, 63},
                       {320, 200, true, 10},
                       {1, 1, false, -1}};
  ASSERT_EQ(frames.size(), std::size(want));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].left, 0);
    EXPECT_EQ(frames[i].top, 0);
    EXPECT_EQ(frames[i].width, want[i].width);
    EXPECT_EQ(frames[i].height, want[i].height);
    ASSERT_EQ(frames[i].localPalette.has_value(), want[i].local);
    if (want[i].local) {
      EXPECT_EQ(frames[i].localPalette->entry[1].r, want[i].colour1Red);
    }
  }
  EXPECT_EQ(frames[1].pixels[static_cast<std::size_t>(30) * 41 + 40], 1);
  EXPECT_EQ(frames[1].pixels[static_cast<std::size_t>(90) * 41 + 7], 1);
}

// The file bytes of a colour: the game divides by four and must get the 6-bit value back.
TEST(PictureEncoder, ColourBytesDivideBackToTheRegisterValues) {
  for (int v = -3; v <= 66; ++v) {
    int clamped = v < 0 ? 0 : (v > 63 ? 63 : v);
    EXPECT_EQ(laia::picgen::ToFileByte(v) / 4, clamped) << v;
  }
  EXPECT_EQ(laia::picgen::ToFileByte(63), 255);
  EXPECT_EQ(laia::picgen::ToFileByte(0), 0);
}

}  // namespace

// A picture whose table is nearly full shares its mixed colours: a mix that differs by a
// step or two from a scene colour takes that entry, never a lamp's (the time of day would
// dim a lamp's colour that a glow borrowed, or leave a borrowed one bright), and once the
// table is full it takes the nearest scene colour rather than falling back to dots.
TEST(PictureKit, AFullTableSharesItsMixedColours) {
  using laia::picgen::Rgb6;
  using laia::picgen::Scene;
  struct Case {
    int share;
    bool lampNearby, fill;
    bool newEntry, reused, fails;
  };
  const Case cases[] = {
      {0, false, false, true, false, false},  // each mix its own entry
      {2, false, false, false, true, false},  // a near colour shared
      {2, true, false, true, false, false},   // but not a lamp's
      {2, false, true, false, true, false},   // a full table still finds it
      {0, false, true, false, false, true},   // where it once dithered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "share " << c.share << (c.lampNearby ? " lamp" : "")
                                    << (c.fill ? " full" : ""));
    Scene s;
    s.share = c.share;
    const int under = s.Get("wall", 2, {{10, 10, 10}, {10, 10, 10}}).first;
    const int over = s.Lamp("light", 1, {{42, 42, 42}}).first;
    // Half of the light on the wall is {26, 26, 26}; a colour one step off is there already.
    const int near =
        (c.lampNearby ? s.Lamp("near", 1, {{27, 26, 25}}) : s.Get("near", 1, {{27, 26, 25}})).first;
    if (c.fill)
      for (int i = 0; s.next < 256 - 48; ++i) s.Get("far" + std::to_string(i), 1, {{63, 0, 63}});
    const int before = s.next;
    const int m = s.Mix(under, over, 4);
    EXPECT_EQ(s.next, before + (c.newEntry ? 1 : 0));
    EXPECT_EQ(m == near, c.reused);
    EXPECT_EQ(m < 0, c.fails);
    if (c.newEntry) {
      EXPECT_EQ(s.pal.entry[static_cast<std::size_t>(m)], (Rgb6{26, 26, 26}));
    }
  }
}

// The monster stands in the scene's light as the characters do: a light to its left rims
// the edge of its hide that faces it and leaves the far side and the ground alone.
TEST(PictureKit, TheMonsterTakesRimLight) {
  using laia::picgen::Scene;
  Scene s;
  const int ground = s.Get("ground", 2, {{20, 20, 20}, {20, 20, 20}}).first;
  s.c.FillRect(0, 0, laia::picgen::kWidth - 1, laia::picgen::kHeight - 1, ground);
  laia::picgen::Monster(s, 160, 180, 1.0);
  const laia::picgen::Canvas before = s.c;
  const int light = s.Lamp("fire", 1, {{63, 40, 10}}).first;
  laia::picgen::RimLight(s, 0, 0, 319, 199, 20, 120, light, 1.0, 200);
  int lit = 0;
  for (int y = 0; y < laia::picgen::kHeight; ++y) {
    int far = -1;  // the silhouette's edge on the side facing away
    for (int x = 0; x < laia::picgen::kWidth; ++x) {
      if (before.At(x, y) != ground) far = x;
      if (s.c.At(x, y) == before.At(x, y)) continue;
      ++lit;
      EXPECT_NE(before.At(x, y), ground) << x << "," << y;
    }
    if (far >= 0) {
      EXPECT_EQ(s.c.At(far, y), before.At(far, y)) << "row " << y;
    }
  }
  EXPECT_GT(lit, 30);
}

// The monster is one form: its claws grow from its fingers and toes at every pose, so
// everything drawn of it touches the rest (no claw floats beside a hand).
TEST(PictureKit, TheMonsterIsOnePieceAtEveryPose) {
  using laia::picgen::Canvas;
  using laia::picgen::kHeight;
  using laia::picgen::kWidth;
  using laia::picgen::MonsterPose;
  struct Case {
    const char* name;
    double scale;
    MonsterPose pose;
  };
  const Case cases[] = {{"standing", 0.85, {}},
                        {"half raised", 0.85, {0.35, 0, false, 0}},
                        {"raised", 0.85, {1.0, 0, true, 0}},
                        {"striding", 1.2, {0.3, 0, false, 1.0}},
                        {"small", 0.4, {0.3, 0, false, 1.0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    laia::picgen::Scene s;
    laia::picgen::Monster(s, 160, 185, c.scale, c.pose);
    // Flood the drawn pixels from the first one found; none may be left over.
    std::vector<bool> seen(static_cast<std::size_t>(kWidth * kHeight), false);
    std::vector<std::pair<int, int>> todo;
    int drawn = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (s.c.At(x, y) != 0) {
          ++drawn;
          if (todo.empty() && !seen[static_cast<std::size_t>(y * kWidth + x)]) {
            todo.push_back({x, y});
            seen[static_cast<std::size_t>(y * kWidth + x)] = true;
          }
        }
    int reached = 0;
    while (!todo.empty()) {
      auto [x, y] = todo.back();
      todo.pop_back();
      ++reached;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
          const auto i = static_cast<std::size_t>(ny * kWidth + nx);
          if (seen[i] || s.c.At(nx, ny) == 0) continue;
          seen[i] = true;
          todo.push_back({nx, ny});
        }
    }
    EXPECT_GT(drawn, 500);
    EXPECT_EQ(reached, drawn);
  }
}

// Laia's sword is three pixels across at any angle, with a white core: a line across the
// blade halfway along it meets steel, white and steel.
TEST(PictureKit, TheSwordIsThreePixelsAcrossAtEveryAngle) {
  const int white = laia::picgen::ink::kWhite;
  const int lit = laia::picgen::SpriteInk('m'), shade = laia::picgen::SpriteInk('M');
  for (double angle : {0.0, 30.0, 45.0, 70.0, 90.0, 120.0, 160.0, -40.0, -90.0}) {
    SCOPED_TRACE(testing::Message() << angle << " degrees");
    laia::picgen::Scene s;
    const int hx = 160, hy = 100, length = 26;
    laia::picgen::Sword(s, hx, hy, angle, length);
    const double a = angle * 3.14159265358979 / 180.0;
    const double dx = std::cos(a), dy = -std::sin(a);
    const double mx = hx + 0.5 + dx * 16, my = hy + 0.5 + dy * 16;
    int steel = 0, core = 0;
    std::set<std::pair<int, int>> crossed;
    for (double u = -4; u <= 4; u += 0.05)
      crossed.insert(
          {static_cast<int>(std::floor(mx - dy * u)), static_cast<int>(std::floor(my + dx * u))});
    for (auto [x, y] : crossed) {
      const int c = s.c.At(x, y);
      if (c == white) ++core;
      if (c == white || c == lit || c == shade) ++steel;
    }
    EXPECT_GE(steel, 3);
    EXPECT_GE(core, 1);
  }
}

// A glow fades smoothly even when the table is full: along a row from its centre outwards
// the brightness never rises again (a rise is a dot of a dither pattern).
TEST(PictureKit, AGlowFadesWithoutDotsEvenInAFullTable) {
  using laia::picgen::Scene;
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full table" : "room in the table");
    Scene s;
    const int sky = s.Get("sky", 2, {{4, 6, 20}, {4, 6, 20}}).first;
    s.c.FillRect(0, 0, laia::picgen::kWidth - 1, laia::picgen::kHeight - 1, sky);
    const auto halo = s.Lamp("halo", 4, {{30, 20, 40}, {50, 40, 60}, {63, 63, 63}});
    if (full)
      for (int i = 0; s.next < 256; ++i)
        s.Get("other" + std::to_string(i), 1, {{i % 64, (i * 7) % 64, (i * 13) % 64}});
    s.Glow(160, 100, 40, halo);
    auto luma = [&](int x, int y) {
      const auto e = s.pal.entry[static_cast<std::size_t>(s.c.At(x, y))];
      return 0.299 * e.r + 0.587 * e.g + 0.114 * e.b;
    };
    for (int y : {90, 100, 110}) {
      for (int x = 161; x < 205; ++x) EXPECT_LE(luma(x, y), luma(x - 1, y) + 1e-9) << x << "," << y;
      EXPECT_GT(luma(160, y), luma(210, y) + 10);
    }
  }
}

// The story caption's band ends in a clean edge: each of its rows is one colour from side
// to side but where the letters are (no dithered fade into the scene).
TEST(PictureKit, TheCaptionBandEndsInACleanEdge) {
  using laia::picgen::kHeight;
  using laia::picgen::kWidth;
  for (bool top : {false, true}) {
    SCOPED_TRACE(top ? "at the top" : "at the foot");
    laia::picgen::Scene s;
    const int grass = s.Get("grass", 2, {{10, 40, 10}, {30, 60, 20}}).first;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) s.c.Put(x, y, grass + (x + y) % 2);
    laia::picgen::StoryCaption(s, "ONE LINE", nullptr, top);
    // The band's solid part is 20 rows deep for one line, then its edge.
    for (int k = 18; k < 22; ++k) {
      const int y = top ? k : kHeight - 1 - k;
      for (int x = 1; x < kWidth; ++x) EXPECT_EQ(s.c.At(x, y), s.c.At(0, y)) << x << "," << y;
    }
    const int scene = top ? 22 : kHeight - 23;
    EXPECT_TRUE(s.c.At(0, scene) == grass || s.c.At(0, scene) == grass + 1);
  }
}
