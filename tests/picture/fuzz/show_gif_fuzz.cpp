// libFuzzer target: any bytes as a picture file, shown by the picture routine on the
// emulated machine from memory. A crash, a sanitizer report, a file left open, a write
// outside picture memory (the fatal path) or a wait for a key all abort.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "picture/show_gif.h"
#include "platform/core/backend.h"
#include "platform/services.h"

namespace {

class FuzzBackend final : public laia::platform::Backend {
 public:
  double Now() override { return clock_; }
  void Present(const laia::platform::ScreenView& /*screen*/) override {}
  void Wait(laia::platform::WaitReason reason, double seconds) override {
    // Only the frame wait may wait, and only for time.
    if (reason != laia::platform::WaitReason::Timed || seconds < 0) std::abort();
    clock_ += seconds;
    if (clock_ >= 86400.0) clock_ -= 86400.0;
  }

 private:
  double clock_ = 12 * 3600.0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
  laia::platform::ProvideMemoryFiles(std::nullopt);
  laia::platform::InstallBackend(nullptr);
  if (status != 0 || !closed) std::abort();
  return 0;
}
