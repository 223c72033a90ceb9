// From file to screen: the picture routine (ShowGif on the emulated machine with a backend
// whose frame wait returns at once, reading through the machine's file services) against
// giflib (DGifOpenFileName or DGifOpen, DGifSlurp, DGifCloseFile) on the same files, in one
// run. items_per_second counts every frame's width x height, decoded by both (ours also
// decodes the pixels it clips).
//
// The files: photo-like, noise and gradient pictures written by ImageMagick (made once into
// the folder beside this program, bench-pictures/, and reused), three of the game's own
// pictures copied from the build's pictures/ folder, and a 1x1 file written by giflib for the
// fixed cost of a call. The game's pictures and the 1x1 file are also read from memory (the
// machine's memory files for ours, a read function for giflib), which leaves out the system
// calls of opening and reading a file. At the end a table gives each file's throughput as a
// multiple of giflib's, from the medians when run with repetitions. For figures to compare, pin the
// run to one core and interleave the rounds:
//   taskset -c 2 build/picture_bench --benchmark_repetitions=21
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "giflib_support.h"
#include "machine/backend.h"
#include "picture/show_gif.h"
#include "services/services.h"

namespace {

using laia::picture_test::EncodeWithGiflib;
using laia::picture_test::GiflibImage;

// The frame wait returns at once: the clock moves on by what the routine asked for.
class QuietBackend final : public laia::platform::Backend {
 public:
  double Now() override { return clock_; }
  void Present(const laia::platform::ScreenView& /*screen*/) override {}
  void Wait(laia::platform::WaitReason /*reason*/, double seconds) override {
    clock_ += seconds > 0 ? seconds : 0;
    if (clock_ >= 86400.0) clock_ -= 86400.0;
  }

 private:
  double clock_ = 43200.0;
};

enum class Source { Magick, Game, Giflib1x1 };

struct Picture {
  const char* name;
  Source source;
  const char* magick;  // ImageMagick's arguments before the output file
  double goal;         // our throughput as a multiple of giflib's
};

constexpr Picture kPictures[] = {
    {"photo.gif", Source::Magick, "-seed 42 -size 320x200 plasma:fractal -blur 0x1 -colors 256",
     3.4},
    {"photo-interlaced.gif", Source::Magick,
     "-seed 42 -size 320x200 plasma:fractal -blur 0x1 -colors 256 -interlace GIF", 2.9},
    {"photo-4096.gif", Source::Magick,
     "-seed 42 -size 4096x4096 plasma:fractal -blur 0x2 -colors 256", 3.3},
    {"noise-4096.gif", Source::Magick, "-size 4096x4096 xc: +noise Random -colors 256", 2.8},
    {"gradient-4096.gif", Source::Magick,
     "-size 4096x4096 gradient:black-white -depth 8 +dither -colors 256", 30},
    {"intro1.gif", Source::Game, nullptr, 7.3},
    {"batt1.gif", Source::Game, nullptr, 15},
    {"laiaatck.gif", Source::Game, nullptr, 13},
    {"tiny.gif", Source::Giflib1x1, nullptr, 0},  // what every call costs besides decoding
};

std::filesystem::path Folder() {
  return std::filesystem::path(LAIA_BENCH_DIR) / "bench-pictures";
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the files that are not there yet; false (with a note) when one cannot be made.
bool MakePictures() {
  std::filesystem::create_directories(Folder());
  for (const Picture& p : kPictures) {
    const std::filesystem::path path = Folder() / p.name;
    if (std::filesystem::exists(path)) continue;
    const std::filesystem::path part = path.string() + ".part";
    if (p.source == Source::Magick) {
      const std::string command =
          std::string("/usr/bin/convert ") + p.magick + " GIF:" + part.string() + " 2>/dev/null";
      std::fprintf(stderr, "making %s\n", p.name);
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "could not run: %s (ImageMagick: tools/setup.sh test)\n",
                     command.c_str());
        return false;
      }
    } else if (p.source == Source::Game) {
      std::error_code error;
      std::filesystem::copy_file(std::filesystem::path(LAIA_GAME_PICTURES) / p.name, part, error);
      if (error) {
        std::fprintf(stderr, "no %s in %s (build the pictures target)\n", p.name,
                     LAIA_GAME_PICTURES);
        return false;
      }
    } else {
      GiflibImage image;
      image.width = 1;
      image.height = 1;
      image.pixels = {7};
      const std::vector<std::uint8_t> bytes = EncodeWithGiflib({image}, 8, 1, 1);
      std::ofstream(part, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::rename(part, path);
  }
  return true;
}

// Every frame's width x height, as giflib reads the file.
std::int64_t FramePixels(const std::vector<std::uint8_t>& file) {
  std::int64_t pixels = 0;
  for (const auto& image : laia::picture_test::DecodeWithGiflib(file).images) {
    pixels += static_cast<std::int64_t>(image.width) * image.height;
  }
  return pixels;
}

struct Loaded {
  std::vector<std::uint8_t> bytes;
  std::int64_t pixels = 0;
};

std::map<std::string, Loaded>& Files() {
  static std::map<std::string, Loaded> files;
  return files;
}

void Finish(benchmark::State& state, const Loaded& file) {
  state.SetItemsProcessed(state.iterations() * file.pixels);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.bytes.size()));
}

void Ours(benchmark::State& state, const Picture& picture, bool fromMemory) {
  const Loaded& file = Files().at(picture.name);
  QuietBackend backend;
  laia::platform::ResetMachine();
  laia::platform::InstallBackend(&backend);
  laia::platform::SetCurrentDirectory(Folder().string());
  if (fromMemory) laia::platform::ProvideMemoryFiles({{{picture.name, file.bytes}}});
  for (auto _ : state) {
    laia::platform::RunProgram([&] { laia::ShowGif(picture.name, 0); });
    benchmark::DoNotOptimize(laia::platform::CurrentScreen().pixels[32000]);
  }
  laia::platform::ProvideMemoryFiles(std::nullopt);
  laia::platform::InstallBackend(nullptr);
  Finish(state, file);
}

int TakeFromMemory(GifFileType* gif, GifByteType* data, int length) {
  auto* in = static_cast<laia::picture_test::detail::Reading*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(length), in->bytes->size() - in->at);
  std::memcpy(data, in->bytes->data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

void Giflib(benchmark::State& state, const Picture& picture, bool fromMemory) {
  const Loaded& file = Files().at(picture.name);
  const std::string path = (Folder() / picture.name).string();
  for (auto _ : state) {
    int error = 0;
    laia::picture_test::detail::Reading reading{&file.bytes, 0};
    GifFileType* gif = fromMemory ? DGifOpen(&reading, TakeFromMemory, &error)
                                  : DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
      state.SkipWithError("giflib could not read the picture");
      break;
    }
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
    DGifCloseFile(gif, &error);
  }
  Finish(state, file);
}

// Collects each benchmark's time per call (the median when there are repetitions) while the
// console shows the usual rows.
class Collecting final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians[name] = run.GetAdjustedRealTime();
      } else {
        singles[name].push_back(run.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Time(const std::string& name) const {
    if (const auto m = medians.find(name); m != medians.end()) return m->second;
    const auto s = singles.find(name);
    if (s == singles.end() || s->second.empty()) return 0;
    std::vector<double> v = s->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }

 private:
  std::map<std::string, double> medians;
  std::map<std::string, std::vector<double>> singles;
};

void Summary(const Collecting& report) {
  std::printf("\n%-22s %12s %12s %9s %6s\n", "file", "ours Mpx/s", "giflib Mpx/s", "ours/gif",
              "goal");
  for (const char* how : {"", "-memory"}) {
    for (const Picture& p : kPictures) {
      const double ours = report.Time(std::string(p.name) + "/ShowGif" + how);
      const double theirs = report.Time(std::string(p.name) + "/giflib" + how);
      if (ours <= 0 || theirs <= 0 || p.goal <= 0) continue;
      const double pixels = static_cast<double>(Files().at(p.name).pixels);
      const std::string name = std::string(p.name) + (*how != 0 ? " (memory)" : "");
      std::printf("%-22s %12.1f %12.1f %8.2fx %5.1fx%s\n", name.c_str(), pixels / ours,
                  pixels / theirs, theirs / ours, p.goal,
                  theirs / ours >= p.goal ? "" : "  (below the goal)");
    }
  }
  for (const char* how : {"", "-memory"}) {
    const double ours = report.Time(std::string("tiny.gif/ShowGif") + how);
    const double theirs = report.Time(std::string("tiny.gif/giflib") + how);
    if (ours > 0 && theirs > 0) {
      std::printf("1x1 file, per call, %s: ours %.2f us, giflib %.2f us (goal <= 6 us)\n",
                  *how != 0 ? "from memory" : "from disk", ours, theirs);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!MakePictures()) return 1;
  for (const Picture& p : kPictures) {
    Loaded file;
    file.bytes = ReadAll(Folder() / p.name);
    file.pixels = FramePixels(file.bytes);
    Files()[p.name] = std::move(file);
    const std::string name(p.name);
    benchmark::RegisterBenchmark((name + "/ShowGif").c_str(), Ours, p, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/giflib").c_str(), Giflib, p, false)
        ->Unit(benchmark::kMicrosecond);
    if (p.source != Source::Magick) {  // small files, where opening one costs most
      benchmark::RegisterBenchmark((name + "/ShowGif-memory").c_str(), Ours, p, true)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((name + "/giflib-memory").c_str(), Giflib, p, true)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  Collecting report;
  benchmark::RunSpecifiedBenchmarks(&report);
  Summary(report);
  benchmark::Shutdown();
  return 0;
}
