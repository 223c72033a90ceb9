// The LZW decoder of the picture routine. docs/decoder.md maps its loops and its string
// table's entries.
#pragma once

#include <memory>

#include "picture/gif_file.h"

namespace laia::picture {

// An image's place on the screen and its row order, as its image descriptor gives them.
struct ImageDescriptor {
  std::uint16_t imageLeft = 0;
  std::uint16_t imageTop = 0;
  std::uint16_t imageWidth = 0;
  std::uint16_t imageHeight = 0;
  bool interlaced = false;
};

enum class DecodeResult {
  ImageEnded,    // the end code was met, or the stream ran out of data before it: go on
  StreamBroken,  // a code the table cannot hold yet, a string in a circle, or codes too wide:
                 // the picture ends here
};

// What one call of the picture routine carries from image to image: the string table (an
// entry no image of the call has made reads as zero; a damaged stream may walk entries an
// earlier image made), whether a frame at the screen's origin was met already, and the time
// to wait between frames at the origin. Nothing else of one image reaches the next: every
// image's first code is taken as the code that follows a clear code.
class DecoderState {
 public:
  explicit DecoderState(float frameDelay);
  ~DecoderState();
  DecoderState(const DecoderState&) = delete;
  DecoderState& operator=(const DecoderState&) = delete;

  struct Tables;  // the string table and the rest, decode_image.cpp
  Tables& tables() { return *tables_; }

 private:
  std::unique_ptr<Tables> tables_;
};

// Decodes one image whose minCodeSize byte has just been read from `file`.
//
// Reads: the data sub-blocks that follow, each length byte and its bytes in one read, up to
// the one that holds the end code (its bytes behind the end code are read, and dropped), or up
// to the empty sub-block where the stream runs out while a code still needs bits. Nothing when
// minCodeSize is above 11.
//
// Draws: each pixel (the low 8 bits of a string's character) into picture memory the moment
// it is known, with the pen starting at (imageLeft, imageTop) and moving right; at the image's
// right edge it goes to the next row, or in an interlaced image to the next row of the four
// passes (every 8th row from the top, every 8th from 4, every 4th from 2, every 2nd from 1),
// and after the last row of the image (or of pass 4) rows simply go on below. Only pixels on
// the 320 x 200 screen are written; when picture memory is not mapped (not in mode 13h) the
// first pixel on the screen goes through PutScreenByte, which is that mode's failure.
//
// Waits: after the first pixel of a string that starts at the screen's origin right after a
// clear code (the first of an image at the origin), for the frame delay, except the first
// time in the call.
DecodeResult DecodeImage(DecoderState& state, GifFile& file, const ImageDescriptor& descriptor,
                         int minCodeSize);

}  // namespace laia::picture
