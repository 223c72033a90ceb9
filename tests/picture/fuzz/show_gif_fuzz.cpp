// libFuzzer target: any bytes as a picture file, shown by the picture routine on the
// emulated machine from memory. A crash, a sanitizer report, a file left open, a write
// outside picture memory (the fatal path) or a wait for a key all abort, and so does any
// difference from the straightforward decoder in what is drawn, which colour registers are
// loaded, what the screen holds at each frame wait and which messages are printed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/backend.h"
#include "picture/show_gif.h"
#include "services/services.h"
#include "straight_decoder.h"

namespace {

class FuzzBackend final : public laia::platform::Backend {
 public:
  double Now() override { return clock_; }
  void Present(const laia::platform::ScreenView& /*screen*/) override {}
  void Note(std::string_view line) override {
    if (line.rfind("message ", 0) == 0) messages.emplace_back(line.substr(8));
  }
  void Wait(laia::platform::WaitReason reason, double seconds) override {
    // Only the frame wait may wait, and only for time.
    if (reason != laia::platform::WaitReason::Timed || seconds < 0) std::abort();
    const laia::platform::ScreenView screen = laia::platform::CurrentScreen();
    waits.emplace_back(screen.pixels, screen.pixels + screen.width * screen.height);
    clock_ += seconds;
    if (clock_ >= 86400.0) clock_ -= 86400.0;
  }

 private:
  double clock_ = 12 * 3600.0;

 public:
  std::vector<std::string> messages;
  std::vector<std::vector<std::uint8_t>> waits;
};

// The colour registers a fresh switch to the picture mode leaves.
const laia::picture_test::StraightPalette& PictureDefault() {
  static const laia::picture_test::StraightPalette palette = [] {
    FuzzBackend backend;
    laia::platform::ResetMachine();
    laia::platform::InstallBackend(&backend);
    laia::platform::RunProgram([] { laia::SetScreenMode(laia::kPictureMode); });
    const laia::picture_test::StraightPalette p = *laia::platform::CurrentScreen().palette;
    laia::platform::InstallBackend(nullptr);
    return p;
  }();
  return palette;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const laia::picture_test::StraightPalette& pictureDefault = PictureDefault();
  FuzzBackend backend;
  laia::platform::ResetMachine();
  laia::platform::InstallBackend(&backend);
  std::map<std::string, std::vector<std::uint8_t>> files;
  files["f.gif"] = std::vector<std::uint8_t>(data, data + size);
  laia::platform::ProvideMemoryFiles(std::move(files));
  bool closed = false;
  const int status = laia::platform::RunProgram([&] {
    laia::SetScreenMode(laia::kWorldMode);
    laia::ShowGif("f.gif", 0);
    const std::optional<laia::FileNumber> again = laia::OpenFileForReading("f.gif");
    closed = again.has_value();
    if (again) laia::CloseFile(*again);
  });
  const laia::platform::ScreenView screen = laia::platform::CurrentScreen();
  const std::vector<std::uint8_t> pixels(screen.pixels,
                                         screen.pixels + screen.width * screen.height);
  const laia::picture_test::StraightPalette palette = *screen.palette;
  laia::platform::ProvideMemoryFiles(std::nullopt);
  laia::platform::InstallBackend(nullptr);
  if (status != 0 || !closed) std::abort();

  const laia::picture_test::Bytes file(data, data + size);
  const laia::picture_test::StraightResult want =
      laia::picture_test::StraightShowGif(file, pictureDefault).Run();
  if (backend.messages != want.messages) std::abort();
  if ((screen.mode == laia::kPictureMode) != want.pictureMode) std::abort();
  if (!want.pictureMode) return 0;
  // A message printed over the picture covers the top text row.
  const std::size_t from = want.messages.empty() ? 0 : 320 * 8;
  if (!std::equal(want.pixels.begin() + static_cast<std::ptrdiff_t>(from), want.pixels.end(),
                  pixels.begin() + static_cast<std::ptrdiff_t>(from))) {
    std::abort();
  }
  if (palette != want.palette || backend.waits != want.waits) std::abort();
  return 0;
}
