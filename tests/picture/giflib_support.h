// giflib on both sides of the picture routine: its encoder writes test and benchmark
// pictures into memory, its decoder (DGifSlurp) reads them back as the reference.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace laia::picture_test {

struct GiflibImage {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int localDepth = 0;  // bits per colour of a local table; 0: none
  int seed = 0;
  std::vector<std::uint8_t> pixels;  // width * height, row after row in display order
};

// A photo-like picture: smooth waves over the whole range plus a little noise, so the LZW
// strings are short and varied as in a scanned or rendered picture.
inline std::vector<std::uint8_t> PhotoPixels(int width, int height, int depth, int seed) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t noise = 0x9E3779B9u ^ static_cast<std::uint32_t>(seed);
  const int colours = 1 << depth;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int wave = (x * 3 + y * 2 + ((x * y) >> 7) + seed * 17) / 4;
      const int jitter = static_cast<int>((noise >> 29) & 3);
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((wave + jitter) % colours);
    }
  }
  return out;
}

inline ColorMapObject* MakeMap(int depth, int seed) {
  const int count = 1 << depth;
  std::vector<GifColorType> colours(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    colours[static_cast<std::size_t>(k)] = {static_cast<GifByteType>((k * 5 + seed) & 0xFF),
                                            static_cast<GifByteType>((k * 11 + 3 * seed) & 0xFF),
                                            static_cast<GifByteType>((255 - k + seed) & 0xFF)};
  }
  return GifMakeMapObject(count, colours.data());
}

namespace detail {
inline int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}
struct Reading {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at;
};
inline int TakeBytes(GifFileType* gif, GifByteType* data, int length) {
  auto* in = static_cast<Reading*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(length), in->bytes->size() - in->at);
  std::memcpy(data, in->bytes->data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}
}  // namespace detail

// Encodes `images` with giflib's encoder: a global table of `globalDepth` bits (0: none),
// each image with its own local table when it asks for one. Interlaced images are handed
// over in the order of the four passes, as giflib's encoder expects.
inline std::vector<std::uint8_t> EncodeWithGiflib(const std::vector<GiflibImage>& images,
                                                  int globalDepth, int screenWidth = 320,
                                                  int screenHeight = 200) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, detail::AppendBytes, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  ColorMapObject* global = globalDepth > 0 ? MakeMap(globalDepth, 1) : nullptr;
  bool ok = EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, global) == GIF_OK;
  for (const GiflibImage& image : images) {
    ColorMapObject* local = image.localDepth > 0 ? MakeMap(image.localDepth, image.seed) : nullptr;
    // giflib's encoder drops (without freeing) its copy of the previous image's local table
    // when the next image has none: free it first.
    if (gif->Image.ColorMap != nullptr) {
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    ok = ok && EGifPutImageDesc(gif, image.left, image.top, image.width, image.height,
                                image.interlaced, local) == GIF_OK;
    std::vector<int> rows;
    if (image.interlaced) {
      const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p) {
        for (int y = starts[p]; y < image.height; y += steps[p]) rows.push_back(y);
      }
    } else {
      for (int y = 0; y < image.height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
      auto* line = const_cast<GifPixelType*>(image.pixels.data() +
                                             static_cast<std::size_t>(y) *
                                                 static_cast<std::size_t>(image.width));
      ok = ok && EGifPutLine(gif, line, image.width) == GIF_OK;
    }
    if (local != nullptr) GifFreeMapObject(local);
  }
  if (global != nullptr) GifFreeMapObject(global);
  // The same for the last image's table.
  if (gif->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
    throw std::runtime_error("giflib encoder failed");
  return out;
}

// What giflib's decoder makes of a file: every image's descriptor, table and pixels in
// display order.
struct GiflibDecoded {
  struct Image {
    int left, top, width, height;
    std::optional<std::vector<std::uint8_t>> localTable;  // file bytes, r g b per entry
    std::vector<std::uint8_t> pixels;
  };
  std::optional<std::vector<std::uint8_t>> globalTable;
  std::vector<Image> images;
};

inline std::vector<std::uint8_t> TableBytes(const ColorMapObject* map) {
  std::vector<std::uint8_t> bytes;
  for (int k = 0; k < map->ColorCount; ++k) {
    bytes.push_back(map->Colors[k].Red);
    bytes.push_back(map->Colors[k].Green);
    bytes.push_back(map->Colors[k].Blue);
  }
  return bytes;
}

inline GiflibDecoded DecodeWithGiflib(const std::vector<std::uint8_t>& file) {
  detail::Reading reading{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reading, detail::TakeBytes, &error);
  if (gif == nullptr) throw std::runtime_error("DGifOpen failed");
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    throw std::runtime_error("DGifSlurp failed");
  }
  GiflibDecoded decoded;
  if (gif->SColorMap != nullptr) decoded.globalTable = TableBytes(gif->SColorMap);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& saved = gif->SavedImages[i];
    GiflibDecoded::Image image{saved.ImageDesc.Left,   saved.ImageDesc.Top, saved.ImageDesc.Width,
                               saved.ImageDesc.Height, std::nullopt,        {}};
    if (saved.ImageDesc.ColorMap != nullptr)
      image.localTable = TableBytes(saved.ImageDesc.ColorMap);
    image.pixels.assign(saved.RasterBits,
                        saved.RasterBits + static_cast<std::size_t>(image.width) *
                                               static_cast<std::size_t>(image.height));
    decoded.images.push_back(std::move(image));
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

}  // namespace laia::picture_test
