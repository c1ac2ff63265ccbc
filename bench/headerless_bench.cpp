// The headerless guess of 50 MB dumps: a 16-bit sensor mosaic and an 8-bit grey
// frame, on one thread and on the pool.

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <random>
#include <vector>

#include "farnu/headerless.hpp"

namespace {

constexpr std::uint64_t kDumpBytes = 50'000'000;

// 5000 × 5000 RGGB samples of 14 bits in 16-bit little-endian words: a scene with
// detail along the rows and a slow change down the columns.
const base::Bytes& mosaic_dump() {
  static const base::Bytes bytes = [] {
    constexpr unsigned kSide = 5000;
    constexpr int kColour[4] = {5000, 9000, 9000, 2500};
    base::Bytes b;
    b.reserve(kDumpBytes);
    std::mt19937 rng(3);
    std::vector<int> column(kSide);
    for (unsigned x = 0; x < kSide; ++x) column[x] = static_cast<int>(1500 * std::sin(0.35 * x) + rng() % 300);
    for (unsigned y = 0; y < kSide; ++y) {
      for (unsigned x = 0; x < kSide; ++x) {
        const auto v = static_cast<std::uint16_t>(kColour[(y % 2) * 2 + x % 2] + 1600 + column[x] + 2 * y + rng() % 4);
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
    return b;
  }();
  return bytes;
}

// 10000 × 5000 grey bytes: a scene with more detail than grain.
const base::Bytes& grey_dump() {
  static const base::Bytes bytes = [] {
    base::Bytes b;
    b.reserve(kDumpBytes);
    std::mt19937 rng(4);
    for (unsigned y = 0; y < 5000; ++y) {
      for (unsigned x = 0; x < 10000; ++x) {
        b.push_back(static_cast<std::uint8_t>(120 + 60 * std::sin(0.05 * x) + 40 * std::cos(0.004 * y) + rng() % 3));
      }
    }
    return b;
  }();
  return bytes;
}

void guess(benchmark::State& state, const base::Bytes& dump) {
  const int threads = static_cast<int>(state.range(0));
  tbb::task_arena arena(threads == 0 ? tbb::task_arena::automatic : threads);
  std::string layout;
  for (auto _ : state) {
    arena.execute([&] {
      auto doc = farnu::guess_headerless_layout(dump);
      if (!doc) {
        state.SkipWithError(doc.error().c_str());
        return;
      }
      layout = doc->capture->model + " " + std::to_string(doc->planes[0].width) + "×" +
               std::to_string(doc->planes[0].height);
      benchmark::DoNotOptimize(doc);
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dump.size()));
  state.SetLabel((threads == 1 ? "1 thread: " : "pool: ") + layout);
}

void BM_HeaderlessMosaic50MB(benchmark::State& state) { guess(state, mosaic_dump()); }
void BM_HeaderlessGrey50MB(benchmark::State& state) { guess(state, grey_dump()); }
BENCHMARK(BM_HeaderlessMosaic50MB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaderlessGrey50MB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
