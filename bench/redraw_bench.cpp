// The frame pipeline's own passes: composing a canvas into a surface's backing
// (whole frame and an incremental band) and the window shadow.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "vimra/paint/finalize.hpp"
#include "vimra/paint/shadow.hpp"
#include "vimra/par/row_bands.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kWidth = 1920, kHeight = 1080;

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

struct Canvas {
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> mask;
  Canvas(std::size_t w, std::size_t h) : pixels(w * h), mask(w * h, 255) {
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  }
};

template <class Pass>
void timed(benchmark::State& state, Pass pass) {
  for (auto _ : state) {
    const auto t0 = Clock::now();
    pass();
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

// The whole 1920 × 1080 canvas into a backing of the same size; the argument is
// the pool's thread count.
void BM_CompositeFull(benchmark::State& state) {
  vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  Canvas c(kWidth, kHeight);
  std::vector<std::uint32_t> backing(kWidth * kHeight, 0);
  timed(state, [&] {
    vimra::paint::composite({c.pixels, c.mask, kWidth, kHeight, {0, 0, kWidth, kHeight}}, 0, 0, backing,
                            kWidth, true, {});
  });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWidth * kHeight));
}
BENCHMARK(BM_CompositeFull)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// An incremental frame's band of 600 × 40 (a text box's line).
void BM_CompositePartialBand(benchmark::State& state) {
  vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  Canvas c(kWidth, kHeight);
  std::vector<std::uint32_t> backing(kWidth * kHeight, 0);
  timed(state, [&] {
    vimra::paint::composite({c.pixels, c.mask, kWidth, kHeight, {400, 600, 1000, 640}}, 0, 0, backing, kWidth,
                            false, {});
  });
}
BENCHMARK(BM_CompositePartialBand)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// The shadow of a 1000 × 700 focused window with rounded corners on a
// 1920 × 1080 surface (restored between passes, untimed).
void BM_Shadow(benchmark::State& state) {
  constexpr int kX = 460, kY = 190, kW = 1000, kH = 700, kRadius = 24;
  std::vector<std::uint32_t> window(kWidth * kHeight, 0);
  for (int y = kY; y < kY + kH; ++y)
    for (int x = kX; x < kX + kW; ++x) {
      const int cx = std::clamp(x, kX + kRadius, kX + kW - 1 - kRadius);
      const int cy = std::clamp(y, kY + kRadius, kY + kH - 1 - kRadius);
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= kRadius * kRadius)
        window[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] = 0xFE808080u;
    }
  std::vector<std::uint32_t> backing = window;
  const float harmonic = 2.0f * kW * kH / (kW + kH);
  for (auto _ : state) {
    std::copy(window.begin(), window.end(), backing.begin());
    const auto t0 = Clock::now();
    vimra::paint::draw_window_shadow(backing, kWidth, {kX, kY, kW, kH}, harmonic, 1.0f, true);
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}
BENCHMARK(BM_Shadow)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

}  // namespace
