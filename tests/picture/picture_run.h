// Runs the picture routine on the emulated machine with a recording backend: a virtual clock
// that moves only while the game waits, the transcript of notes, and a snapshot of the
// screen and colour registers at every timed wait (the frame wait), so a test sees what was
// drawn before the routine waited.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gif_builder.h"
#include "machine/backend.h"
#include "picture/show_gif.h"
#include "services/services.h"

namespace laia::picture_test {

using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

struct Snapshot {
  double clock = 0;
  std::vector<std::uint8_t> pixels;
  Palette palette{};
};

class RecordingBackend final : public platform::Backend {
 public:
  explicit RecordingBackend(double startClock) : clock_(startClock) {}

  double Now() override { return clock_; }
  void Present(const platform::ScreenView& /*screen*/) override {}
  void Wait(platform::WaitReason reason, double seconds) override {
    if (reason != platform::WaitReason::Timed || seconds < 0) {
      throw std::logic_error("the picture routine waited for a key");
    }
    Snapshot snap;
    snap.clock = clock_;
    const platform::ScreenView screen = platform::CurrentScreen();
    snap.pixels.assign(screen.pixels, screen.pixels + screen.width * screen.height);
    snap.palette = *screen.palette;
    waits.push_back(std::move(snap));
    if (waits.size() > 10000) throw std::logic_error("the frame wait does not end");
    clock_ += seconds;
    if (clock_ >= 86400.0) clock_ -= 86400.0;
  }
  void Note(std::string_view line) override { transcript.emplace_back(line); }

  std::vector<Snapshot> waits;
  std::vector<std::string> transcript;

 private:
  double clock_;
};

struct PictureResult {
  int exitStatus = -1;
  bool fileClosedAfter = false;  // another file could be opened once the routine returned
  int mode = 0;
  std::vector<std::uint8_t> pixels;  // the screen when the routine returned
  Palette palette{};
  std::vector<Snapshot> waits;
  std::vector<std::string> transcript;
  double clock = 0;

  std::uint8_t Pixel(int x, int y) const {
    return pixels.at(static_cast<std::size_t>(y * 320 + x));
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const std::string& line : transcript) {
      if (line.rfind("message ", 0) == 0) out.push_back(line.substr(8));
    }
    return out;
  }
};

struct PictureRunOptions {
  int startMode = kWorldMode;  // 0: stay in the start-up text mode
  float frameDelay = 0;
  double startClock = 12 * 3600.0;
};

// The file services read `files` from memory; the probe file shows whether the routine
// left its file open (the machine refuses a second open file).
inline PictureResult RunPicture(std::map<std::string, Bytes> files, const std::string& name,
                                const PictureRunOptions& options = {}) {
  files["probe.txt"] = {1};
  PictureResult result;
  RecordingBackend backend(options.startClock);
  platform::ResetMachine();
  platform::InstallBackend(&backend);
  platform::ProvideMemoryFiles(files);
  result.exitStatus = platform::RunProgram([&] {
    if (options.startMode != 0) SetScreenMode(options.startMode);
    ShowGif(name, options.frameDelay);
    const std::optional<FileNumber> probe = OpenFileForReading("probe.txt");
    result.fileClosedAfter = probe.has_value();
    if (probe) CloseFile(*probe);
  });
  const platform::ScreenView screen = platform::CurrentScreen();
  result.mode = screen.mode;
  result.pixels.assign(screen.pixels, screen.pixels + screen.width * screen.height);
  result.palette = *screen.palette;
  result.clock = backend.Now();
  platform::ProvideMemoryFiles(std::nullopt);
  platform::InstallBackend(nullptr);
  result.waits = std::move(backend.waits);
  result.transcript = std::move(backend.transcript);
  return result;
}

// Test names from a case's `what`.
struct ByWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    std::string name;
    for (char ch : std::string(param.param.what)) {
      name += std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
    }
    return name;
  }
};

// The colour registers a fresh switch to `mode` leaves.
inline Palette DefaultPalette(int mode) {
  RecordingBackend backend(0);
  platform::ResetMachine();
  platform::InstallBackend(&backend);
  platform::RunProgram([&] { SetScreenMode(mode); });
  const Palette palette = *platform::CurrentScreen().palette;
  platform::InstallBackend(nullptr);
  return palette;
}

}  // namespace laia::picture_test
