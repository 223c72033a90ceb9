// The window's per-wait work on the game's two screens: the idle world loop presents the
// same map about 60 times a second, so an unchanged screen must cost next to nothing; a
// changed one is converted to RGB once.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "present/frame_copy.h"

namespace laia::present {
namespace {

struct Screen {
  int mode, width, height;
  std::vector<std::uint8_t> pixels;
  std::array<std::array<std::uint8_t, 3>, 256> palette{};

  Screen(int m, int w, int h) : mode(m), width(w), height(h), pixels(std::size_t(w) * h) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % (m == 0x12 ? 16 : 256));
    }
    for (int i = 0; i < 256; ++i) {
      palette[i] = {std::uint8_t(i % 64), std::uint8_t(i / 4), std::uint8_t((i * 3) % 64)};
    }
  }
  ScreenView View() const { return {mode, width, height, pixels.data(), &palette}; }
};

void Args(benchmark::internal::Benchmark* b) {
  b->Args({0x12, 640, 480})->Args({0x13, 320, 200});
}

void BM_UnchangedScreen(benchmark::State& state) {
  const Screen s(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  FrameCopy copy;
  copy.Update(s.View());
  for (auto _ : state) benchmark::DoNotOptimize(copy.Update(s.View()));
  state.SetBytesProcessed(state.iterations() * std::int64_t(s.pixels.size()));
}
BENCHMARK(BM_UnchangedScreen)->Apply(Args);

void BM_ChangedScreen(benchmark::State& state) {
  Screen s(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  FrameCopy copy;
  std::vector<std::uint32_t> argb(s.pixels.size());
  std::uint8_t n = 0;
  for (auto _ : state) {
    s.pixels[s.pixels.size() / 2] = ++n;  // one pixel differs, as after a move
    benchmark::DoNotOptimize(copy.Update(s.View()));
    copy.ToArgb(argb.data(), s.width * 4);
    benchmark::DoNotOptimize(argb.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(s.pixels.size()));
}
BENCHMARK(BM_ChangedScreen)->Apply(Args);

}  // namespace
}  // namespace laia::present

BENCHMARK_MAIN();
