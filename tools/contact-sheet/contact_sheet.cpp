// contact-sheet PICTURE_DIR OUT.png [--frames NAME.gif OUT2.png]
//
// Shows every picture the way a player meets it: each is drawn by the game's own picture
// routine on the headless machine, in the order the game draws them (the title over the
// credits, the game-over picture over a lost battle), with the game's lines painted over
// it where the game prints them. The tiles go into one PNG, each labelled with its file.
// With --frames, also writes every frame of one animation as the screen shows it, for
// checking the animations frame by frame (decoded with giflib, whole-screen colours).
#include <gif_lib.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "battle/battle.h"
#include "machine/fonts/fonts.h"
#include "picture/show_gif.h"
#include "present/output_file.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace {

using laia::PrintText;
using laia::ShowGif;

struct Tile {
  std::string label;
  std::string keys;
  std::function<void()> program;
  double maxSeconds = 600;  // of the virtual clock; the tile shows the screen at the stop
};

void Lines(std::initializer_list<const char*> lines) {
  for (const char* l : lines) PrintText(l, true);
}

// "intro" and 3 make "intro3.gif".
std::string Numbered(const char* stem, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d.gif", stem, number);
  return name;
}

std::vector<Tile> Tiles() {
  std::vector<Tile> t;
  auto one = [&](const std::string& name) {
    t.push_back({name, "", [name] { ShowGif(name, 0); }});
  };
  t.push_back({"mebrok1.gif", "", [] { ShowGif("mebrok1.gif", 0); }});
  t.push_back({"title.gif over mebrok1", "", [] {
                 ShowGif("mebrok1.gif", 0);
                 ShowGif("title.gif", 0);
               }});
  for (int i = 1; i <= 5; ++i) one(Numbered("intro", i));
  t.push_back({"talk1.gif: the hungry man", "", [] {
                 ShowGif("talk1.gif", 0);
                 Lines({"-Is that a fish?", "", "The man takes the fish from Laias hand.",
                        "and starts to eat it.", "O thanks,here take this diamond.",
                        "I don\xEFt need it!"});
               }});
  t.push_back({"talk2.gif: the powerball", "", [] {
                 ShowGif("talk2.gif", 0);
                 Lines({"If the powerball just wasn\xEFt lost.",
                        "Now there have commed monsters to our",
                        "peacfull world. But as last time!", "I hope someone save us!"});
               }});
  t.push_back({"ecave.gif: the mirror", "", [] {
                 ShowGif("ecave.gif", 0);
                 Lines({"You walk down in the old cave.", "And you find a mirror there."});
               }});
  t.push_back({"etower1.gif", "", [] {
                 ShowGif("etower1.gif", 0);
                 Lines({"This is the tower where the Powerstone once was.",
                        "But nowdays a wizard lives here."});
               }});
  // The battle's own turn screen: two of Laia's specials, then the third refused (the
  // longest line); the run stops at the refusal's pause.
  t.push_back({"batt1.gif: the longest line", "3 Enter 3 Enter 3 Enter",
               [] { (void)laia::FieldBattle(); }});
  for (const char* n : {"laiaatck.gif", "tankyatc.gif", "laiaspec.gif", "tankyspc.gif",
                        "combatck.gif", "enmatck.gif", "winbatle.gif"})
    one(n);
  for (int i = 1; i <= 5; ++i) one(Numbered("mouse", i));
  for (int i = 21; i <= 25; ++i) one(Numbered("mouse", i));
  // Game over as the game plays it, up to its last pause.
  t.push_back({"gm1.gif: a spike", "x", [] { laia::GameOver(); }});
  // Ten turns of command 1 fell Laia (200 a turn from 2000); the game-over scene follows.
  t.push_back({"gm1.gif: a lost battle",
               "1 Enter 1 Enter 1 Enter 1 Enter 1 Enter 1 Enter "
               "1 Enter 1 Enter 1 Enter 1 Enter x",
               [] {
                 if (laia::FieldBattle() == laia::BattleOutcome::Lost) laia::GameOver();
               }});
  for (int i = 1; i <= 3; ++i) one(Numbered("t", i));
  for (int i = 1; i <= 4; ++i) one(Numbered("tt", i));
  // The closing animation takes 5 s; a second into its last pause the run is stopped, with
  // "Thanks for playing!" over the circles.
  t.push_back({"tt4.gif: closing circles", "wait=1",
               [] {
                 ShowGif("tt4.gif", 0);
                 laia::ClosingAnimation();
               },
               5.5});
  return t;
}

// The label strip of 12 pixels holds the 8-pixel font with 2 pixels free above and below it.
constexpr int kTileW = 320, kTileH = 200, kLabelH = 12, kGap = 4, kColumns = 6;

// Three single bytes without padding, so a row of these can go to libpng directly as 8-bit RGB.
struct Rgb {
  std::uint8_t r, g, b;
};

// Pixels lie row by row. Whoever makes a Sheet must size px to width * height before drawing,
// because Put checks against width and height and not against the vector.
struct Sheet {
  int width, height;
  std::vector<Rgb> px;
  void Put(int x, int y, Rgb c) {
    // Whatever falls outside the sheet is dropped, which cuts off a label at the sheet's edge.
    // Nothing stops a label from running on under the next tile.
    if (x >= 0 && y >= 0 && x < width && y < height)
      px[static_cast<std::size_t>(y) * width + x] = c;
  }
  void Label(int x, int y, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      for (int row = 0; row < 8; ++row) {
        // Without the cast, a character above 127 would give a negative index where char is
        // signed. Each font byte is one row, its highest bit the leftmost pixel.
        std::uint8_t bits = laia::platform::kFont8x8[static_cast<std::uint8_t>(text[i])][row];
        for (int col = 0; col < 8; ++col)
          if (bits & (0x80 >> col))
            Put(x + static_cast<int>(i) * 8 + col, y + row, {220, 220, 200});
      }
  }
  // Draws a screen at (x0, y0), every `shrink`-th pixel when smaller than life.
  void Blit(int x0, int y0, const std::vector<std::uint8_t>& pixels,
            const std::array<std::array<std::uint8_t, 3>, 256>& palette6, int shrink = 1) {
    // The source is read as 320 by 200 whatever the shrink, so pixels must hold that many entries.
    // With shrink 2, target pixel (5, 3) takes source pixel (10, 6), at index 6 * 320 + 10 = 1930.
    for (int y = 0; y < kTileH / shrink; ++y)
      for (int x = 0; x < kTileW / shrink; ++x) {
        const auto& c =
            palette6[pixels[static_cast<std::size_t>(y * shrink) * kTileW + x * shrink]];
        // Widens a six-bit level to eight bits; adding 31, about half of 63, rounds to the
        // nearest: 32 gives 8191 / 63 = 130. Levels above 63 would not fit in the byte.
        auto e = [](std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); };
        Put(x0 + x, y0 + y, {e(c[0]), e(c[1]), e(c[2])});
      }
  }
};

// libpng reports errors by longjmp, so this part keeps no C++ objects that need destroying.
bool WriteRgbPngTo(std::FILE* f, const Sheet& sheet) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // An error in any libpng call below jumps back here with a nonzero value, so this must stand
  // before them. The caller then learns of it through the false result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(sheet.width),
               static_cast<png_uint_32>(sheet.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < sheet.height; ++y) {
    // The cast drops const only to fit png_bytep; the row is read and not changed. libpng takes
    // width * 3 bytes from this address.
    auto* row = const_cast<png_bytep>(
        reinterpret_cast<const png_byte*>(&sheet.px[static_cast<std::size_t>(y) * sheet.width]));
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The sheet replaces `path` only once it is complete (present/output_file.h).
bool WriteRgbPng(const std::string& path, const Sheet& sheet) {
  laia::present::OutputFile file(path);
  std::string why = file.error();
  if (file.ok()) {
    if (WriteRgbPngTo(file.stream(), sheet)) {
      if (file.Commit()) return true;
      why = file.error();
    } else {
      file.Abandon();
      why = "the PNG library could not write it";
    }
  }
  std::fprintf(stderr, "contact-sheet: cannot write '%s': %s\n", path.c_str(), why.c_str());
  return false;
}

// Every frame of an animation as the screen shows it after that frame: each image drawn at
// its place, the colour table of the frame (or the last one loaded) for the whole screen.
struct Shown {
  std::vector<std::uint8_t> pixels;
  // Six-bit levels, as Blit expects them.
  std::array<std::array<std::uint8_t, 3>, 256> palette;
};

std::vector<Shown> FrameScreens(const std::string& gifPath) {
  std::vector<Shown> shown;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(gifPath.c_str(), &error);
  // A file that cannot be opened or decoded gives an empty list, which the callers take as
  // failure.
  if (gif == nullptr) return shown;
  if (DGifSlurp(gif) == GIF_OK) {
    // One screen is carried through all the images, so an image smaller than the screen changes
    // only its own rectangle and the rest stays from the frames before.
    Shown screen{std::vector<std::uint8_t>(static_cast<std::size_t>(kTileW) * kTileH, 0), {}};
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& img = gif->SavedImages[i];
      const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
      // The file's shared table is loaded for the first image only. If image 1 brings its own
      // table and image 2 has none, image 2 keeps the colours of image 1.
      if (img.ImageDesc.ColorMap != nullptr || i == 0) {
        // Dividing by 4 takes eight bits down to six, 255 becoming 63. Entries beyond the table's
        // count keep their earlier colour.
        for (int k = 0; map != nullptr && k < map->ColorCount; ++k)
          screen.palette[static_cast<std::size_t>(k)] = {
              static_cast<std::uint8_t>(map->Colors[k].Red / 4),
              static_cast<std::uint8_t>(map->Colors[k].Green / 4),
              static_cast<std::uint8_t>(map->Colors[k].Blue / 4)};
      }
      const GifImageDesc& d = img.ImageDesc;
      for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
          int sx = d.Left + x, sy = d.Top + y;
          // Cuts off what passes the right or bottom edge. GIF positions are unsigned, so there is
          // nothing to check on the left or top.
          if (sx < kTileW && sy < kTileH)
            screen.pixels[static_cast<std::size_t>(sy) * kTileW + sx] =
                img.RasterBits[y * d.Width + x];
        }
      // Stores a copy, so later images do not alter the frames already kept.
      shown.push_back(screen);
    }
  }
  // Frees the saved images as well, so they may not be used after this. It also runs when decoding
  // failed.
  DGifCloseFile(gif, &error);
  return shown;
}

bool WriteFrames(const std::string& gifPath, const std::string& out) {
  std::vector<Shown> frames = FrameScreens(gifPath);
  if (frames.empty()) return false;
  int n = static_cast<int>(frames.size());
  // Rounds up, so that a part-filled row still gets its space: 7 frames give 12 / 6 = 2 rows.
  int rows = (n + kColumns - 1) / kColumns;
  Sheet sheet{kColumns * (kTileW + kGap), rows * (kTileH + kGap), {}};
  sheet.px.assign(static_cast<std::size_t>(sheet.width) * sheet.height, {24, 24, 28});
  for (int i = 0; i < n; ++i)
    sheet.Blit((i % kColumns) * (kTileW + kGap), (i / kColumns) * (kTileH + kGap),
               frames[static_cast<std::size_t>(i)].pixels,
               frames[static_cast<std::size_t>(i)].palette);
  return WriteRgbPng(out, sheet);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 6) {
    std::fprintf(stderr, "usage: contact-sheet PICTURE_DIR OUT.png [--frames NAME.gif OUT.png]\n");
    return 2;
  }
  const std::string dir = argv[1];
  // What it writes is checked before any picture is drawn: a device, a FIFO, a socket, a
  // folder or a link to one is refused, as the sheet put in its place would replace it.
  for (int i = 2; i < argc; i += 3) {
    if (const std::string why = laia::present::CheckTarget(argv[i]); !why.empty()) {
      std::fprintf(stderr, "contact-sheet: cannot write '%s': %s\n", argv[i], why.c_str());
      return 2;
    }
  }
  if (argc == 6) {
    if (!WriteFrames(dir + "/" + argv[4], argv[5])) {
      std::fprintf(stderr, "contact-sheet: cannot render the frames of %s\n", argv[4]);
      return 1;
    }
  }
  std::vector<Tile> tiles = Tiles();
  const char* animations[] = {"laiaatck.gif", "tankyatc.gif", "laiaspec.gif", "tankyspc.gif",
                              "combatck.gif", "enmatck.gif",  "winbatle.gif"};
  constexpr int kStripFrames = 11, kStripW = kTileW / 2 + kGap,
                kStripH = kTileH / 2 + kLabelH + kGap;
  int rows = static_cast<int>((tiles.size() + kColumns - 1) / kColumns);
  const int stripTop = kGap + rows * (kTileH + kLabelH + kGap) + kLabelH;
  Sheet sheet{kColumns * (kTileW + kGap) + kGap, stripTop + 7 * kStripH + kGap, {}};
  sheet.px.assign(static_cast<std::size_t>(sheet.width) * sheet.height, {24, 24, 28});
  bool failed = false;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    laia::headless::RunOptions options;
    options.directory = dir;
    options.keys = tiles[i].keys;
    options.maxSeconds = tiles[i].maxSeconds;
    laia::headless::RunResult r = laia::headless::Run(tiles[i].program, options);
    int x = kGap + static_cast<int>(i % kColumns) * (kTileW + kGap);
    int y = kGap + static_cast<int>(i / kColumns) * (kTileH + kLabelH + kGap);
    if (r.mode != laia::kPictureMode || r.width != kTileW || r.height != kTileH) {
      std::fprintf(stderr, "contact-sheet: %s did not reach the picture screen\n",
                   tiles[i].label.c_str());
      failed = true;
    } else {
      sheet.Blit(x, y, r.pixels, r.palette);
    }
    sheet.Label(x, y + kTileH + 2, tiles[i].label);
  }
  // Below the screens as the game leaves them, the animations frame by frame.
  sheet.Label(kGap, stripTop - kLabelH, "The animations, frame by frame (half size):");
  for (int a = 0; a < 7; ++a) {
    std::vector<Shown> frames = FrameScreens(dir + "/" + animations[a]);
    if (frames.empty()) {
      failed = true;
      continue;
    }
    int y = stripTop + a * kStripH;
    for (int k = 0; k < kStripFrames; ++k) {
      std::size_t i = frames.size() <= kStripFrames
                          ? static_cast<std::size_t>(k)
                          : static_cast<std::size_t>(k) * (frames.size() - 1) / (kStripFrames - 1);
      if (i >= frames.size()) break;
      sheet.Blit(kGap + k * kStripW, y, frames[i].pixels, frames[i].palette, 2);
    }
    sheet.Label(kGap, y + kTileH / 2 + 2,
                std::string(animations[a]) + ": " + std::to_string(frames.size()) + " frames");
  }
  if (!WriteRgbPng(argv[2], sheet)) return 1;  // it said why
  return failed ? 1 : 0;
}
