// A long key script through the real game: 200,000 Space tokens make about 9 million events.
// The runner keeps none of them unless a transcript is asked for (all of them would take
// about 550 MB), and laia-run streams them to the transcript's file. The figure to read is
// peak_heap_MiB: the most heap the run held at once, counted by this program's own operator
// new. Compare the three rows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "backends/headless/headless.h"
#include "game/game.h"
#include "game/game_state.h"

namespace {

std::size_t heapInUse = 0;
std::size_t heapPeak = 0;

}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  heapInUse += malloc_usable_size(block);
  heapPeak = std::max(heapPeak, heapInUse);
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  heapInUse -= malloc_usable_size(block);
  std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
  operator delete(block);
}

namespace {

constexpr int kSpaces = 200000;

enum class Events { Kept, Streamed, NotKept };

void BM_LongScript(benchmark::State& state, Events events) {
  laia::headless::RunOptions options;
  options.directory = LAIA_PICTURES_DIR;
  for (int i = 0; i < kSpaces; ++i) options.keys += "Space ";
  options.keepTranscript = events == Events::Kept;
  std::FILE* sink = std::fopen("/dev/null", "w");
  std::size_t lines = 0;
  if (events == Events::Streamed) {
    options.onEvent = [sink, &lines](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), sink);
      std::fputc('\n', sink);
      ++lines;
    };
  }
  std::size_t peak = 0;
  std::size_t kept = 0;
  for (auto _ : state) {
    const std::size_t before = heapInUse;
    heapPeak = before;
    const laia::headless::RunResult result = laia::headless::Run(
        [] {
          laia::gameState = {};
          laia::RunGame();
        },
        options);
    kept = result.transcript.size();
    peak = std::max(peak, heapPeak - before);
    benchmark::DoNotOptimize(result.stop);
  }
  std::fclose(sink);
  state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["events_kept"] = static_cast<double>(kept);
  state.counters["events_streamed"] = static_cast<double>(lines / state.iterations());
}

BENCHMARK_CAPTURE(BM_LongScript, events_kept_as_before, Events::Kept)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongScript, streamed_as_laia_run_transcript, Events::Streamed)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongScript, none_kept_as_laia_run, Events::NotKept)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
