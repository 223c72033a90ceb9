// Holds the picture routine to the straightforward decoder on one file: the same messages,
// the same mode, pixels and colour registers, and the same screen at every frame wait.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "picture_run.h"
#include "straight_decoder.h"

namespace laia::picture_test {

// What the file reached, so a caller can count how many files test what.
struct Reached {
  bool pictureScreen = false;
  bool frameWait = false;
};

inline Reached ExpectSameAsStraight(const Bytes& file) {
  static const Palette pictureDefault = DefaultPalette(kPictureMode);
  const StraightResult want = StraightShowGif(file, pictureDefault).Run();
  const PictureResult got = RunPicture({{"p.gif", file}}, "p.gif");
  EXPECT_EQ(got.exitStatus, 0);
  EXPECT_TRUE(got.fileClosedAfter);
  EXPECT_EQ(got.Messages(), want.messages);
  EXPECT_EQ(got.mode == kPictureMode, want.pictureMode);
  if (!want.pictureMode || got.mode != kPictureMode) return {};
  // A message printed over the picture covers the top text row.
  const std::size_t from = want.messages.empty() ? 0 : 320 * 8;
  for (std::size_t at = from; at < want.pixels.size(); ++at) {
    if (got.pixels[at] != want.pixels[at]) {
      ADD_FAILURE() << "pixel at x " << at % 320 << " y " << at / 320 << ": " << int{got.pixels[at]}
                    << ", the straight decoder " << int{want.pixels[at]};
      break;
    }
  }
  EXPECT_EQ(got.palette, want.palette);
  EXPECT_EQ(got.waits.size(), want.waits.size());
  for (std::size_t w = 0; w < want.waits.size() && w < got.waits.size(); ++w) {
    EXPECT_EQ(got.waits[w].pixels, want.waits[w]) << "at wait " << w;
  }
  return {true, !want.waits.empty()};
}

}  // namespace laia::picture_test
