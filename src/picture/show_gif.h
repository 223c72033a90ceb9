// The picture routine: shows a GIF file of the current directory on the picture screen
// (320 x 200, 256 colours), decoding it straight into screen memory.
#pragma once

#include <string_view>

namespace laia {

// Checks that the file exists and begins like a GIF file, switches to mode 13h at the first
// image, loads the colour registers for every image and draws it. Problems are told by a
// one-line message at the text cursor ("File Not Found", "Not a GIF file.",
// "Unknown GIF extension type."), after which it returns; the file is closed on every path.
void ShowGif(std::string_view fileName, float frameDelay);

}  // namespace laia
