// From file to screen: the picture routine (ShowGif on the emulated machine with a backend
// that does nothing, reading from disk through the machine's file services) against giflib
// (DGifOpenFileName, DGifSlurp, DGifCloseFile) on the same files, written at start-up by
// giflib's encoder. items_per_second counts the image's pixels, decoded by both (ours also
// decodes the pixels it clips). Compare the two rows of each picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "giflib_support.h"
#include "machine/backend.h"
#include "picture/show_gif.h"
#include "services/services.h"

namespace {

using laia::picture_test::EncodeWithGiflib;
using laia::picture_test::GiflibImage;
using laia::picture_test::PhotoPixels;

class QuietBackend final : public laia::platform::Backend {
 public:
  double Now() override { return 43200.0; }
  void Present(const laia::platform::ScreenView& /*screen*/) override {}
  void Wait(laia::platform::WaitReason /*reason*/, double /*seconds*/) override {}
};

struct Picture {
  const char* name;
  int width, height;
  bool interlaced;
};

constexpr Picture kPictures[] = {
    {"photo.gif", 320, 200, false},
    {"photo-interlaced.gif", 320, 200, true},
    {"photo-4096.gif", 4096, 4096, false},
    {"tiny.gif", 1, 1, false},  // what every call costs besides decoding
};

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("laia-picture-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const Picture& p : kPictures) {
      GiflibImage image;
      image.width = p.width;
      image.height = p.height;
      image.interlaced = p.interlaced;
      image.pixels = PhotoPixels(p.width, p.height, 8, 3);
      const std::vector<std::uint8_t> bytes = EncodeWithGiflib({image}, 8, p.width, p.height);
      std::ofstream(dir / p.name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    return dir;
  }();
  return folder;
}

void Ours(benchmark::State& state, const Picture& picture) {
  QuietBackend backend;
  laia::platform::ResetMachine();
  laia::platform::InstallBackend(&backend);
  laia::platform::SetCurrentDirectory(Folder().string());
  for (auto _ : state) {
    laia::platform::RunProgram([&] { laia::ShowGif(picture.name, 0); });
    benchmark::DoNotOptimize(laia::platform::CurrentScreen().pixels[32000]);
  }
  laia::platform::InstallBackend(nullptr);
  state.SetItemsProcessed(state.iterations() * picture.width * picture.height);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(
                                                   Folder() / picture.name)));
}

void Giflib(benchmark::State& state, const Picture& picture) {
  const std::string path = (Folder() / picture.name).string();
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
      state.SkipWithError("giflib could not read the picture");
      break;
    }
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
    DGifCloseFile(gif, &error);
  }
  state.SetItemsProcessed(state.iterations() * picture.width * picture.height);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

const bool registered = [] {
  for (const Picture& p : kPictures) {
    benchmark::RegisterBenchmark((std::string(p.name) + "/ShowGif").c_str(), Ours, p)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string(p.name) + "/giflib").c_str(), Giflib, p)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Folder();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
