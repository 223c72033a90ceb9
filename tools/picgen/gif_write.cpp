// Encoding a picture with giflib: one global colour table (or none), an image descriptor
// per frame with its optional local table, interlaced rows where asked.
#include <gif_lib.h>

#include <memory>
#include <stdexcept>

#include "art.h"

namespace laia::picgen {
namespace {

int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

struct MapDeleter {
  void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using Map = std::unique_ptr<ColorMapObject, MapDeleter>;

Map MakeMap(const Palette& palette) {
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) {
    const Rgb6& c = palette.entry[static_cast<std::size_t>(i)];
    colours[i] = {ToFileByte(c.r), ToFileByte(c.g), ToFileByte(c.b)};
  }
  Map map(GifMakeMapObject(256, colours));
  if (!map) throw std::runtime_error("giflib: no memory for a colour table");
  return map;
}

void Check(int result, GifFileType* gif, const char* what) {
  if (result != GIF_OK) {
    throw std::runtime_error(std::string("giflib: ") + what + ": " + GifErrorString(gif->Error));
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeGif(const Picture& picture) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (gif == nullptr) throw std::runtime_error("giflib: cannot start a file");
  // Closes the file on every way out, so no giflib memory is left behind.
  struct Closer {
    GifFileType* gif;
    ~Closer() {
      int e = 0;
      if (gif != nullptr) EGifCloseFile(gif, &e);
    }
  } closer{gif};

  EGifSetGifVersion(gif, !picture.comment.empty());
  Map global;
  if (picture.globalPalette) global = MakeMap(*picture.globalPalette);
  Check(EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, global.get()), gif, "screen");
  if (!picture.comment.empty()) Check(EGifPutComment(gif, picture.comment.c_str()), gif, "comment");

  for (const Frame& f : picture.frames) {
    Map local;
    if (f.localPalette) local = MakeMap(*f.localPalette);
    if (!global && !local) throw std::runtime_error(picture.name + ": a frame without colours");
    // giflib 5.2 forgets the previous image's local table when an image without one
    // follows; let it go here so nothing leaks.
    if (!local && gif->Image.ColorMap != nullptr) {
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    Check(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local.get()), gif,
          "image");
    std::vector<GifPixelType> row(static_cast<std::size_t>(f.width));
    auto put = [&](int y) {
      for (int x = 0; x < f.width; ++x)
        row[static_cast<std::size_t>(x)] = f.pixels[static_cast<std::size_t>(y) * f.width + x];
      Check(EGifPutLine(gif, row.data(), f.width), gif, "line");
    };
    if (f.interlaced) {
      // The four passes of an interlaced image: every 8th row from 0, from 4, every 4th
      // from 2, every 2nd from 1.
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p)
        for (int y = start[p]; y < f.height; y += step[p]) put(y);
    } else {
      for (int y = 0; y < f.height; ++y) put(y);
    }
  }
  closer.gif = nullptr;
  if (EGifCloseFile(gif, &error) != GIF_OK) {
    throw std::runtime_error(std::string("giflib: closing: ") + GifErrorString(error));
  }
  return out;
}

}  // namespace laia::picgen
