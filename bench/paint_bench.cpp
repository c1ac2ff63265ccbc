// The software painter's hot paths over a 1920 × 1080 frame. Each benchmark
// times its own passes (manual time, so resetting the frame between passes is
// not counted) and reports pixels per second and its speed against memcpy of
// the same pixels, measured in the same run ("vs_memcpy": 1.0 is as fast as
// copying them).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "vimra/paint/fill.hpp"
#include "vimra/paint/noise.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/paint/span.hpp"
#include "vimra/par/row_bands.hpp"

namespace {

using vimra::paint::Canvas;
using vimra::paint::PixelRect;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kWidth = 1920, kHeight = 1080, kFrame = kWidth * kHeight;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// CPU time of the calling thread: what a pass costs when the machine is shared
// (counts only work done on this thread, so only single-thread passes use it).
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Mean time of a memcpy of `pixels` 32-bit pixels, warm.
double memcpy_seconds(std::size_t pixels) {
  std::vector<std::uint32_t> a(pixels, 0x12345678u), b(pixels, 0);
  constexpr int kWarm = 3, kPasses = 30;
  double total = 0;
  for (int i = 0; i < kWarm + kPasses; ++i) {
    const Clock::time_point t0 = Clock::now();
    std::memcpy(b.data(), a.data(), pixels * sizeof(std::uint32_t));
    benchmark::ClobberMemory();
    if (i >= kWarm) total += seconds_since(t0);
  }
  benchmark::DoNotOptimize(b.data());
  return total / kPasses;
}

// Times `pass` once per iteration, after `reset` (untimed); reports px/s and the ratio to memcpy.
template <class Reset, class Pass>
void run_passes(benchmark::State& state, std::size_t pixels, Reset reset, Pass pass) {
  const double copy = memcpy_seconds(pixels);
  double total = 0, cpu = 0;
  for (auto _ : state) {
    reset();
    const double c0 = thread_seconds();
    const Clock::time_point t0 = Clock::now();
    pass();
    benchmark::ClobberMemory();
    const double t = seconds_since(t0);
    cpu += thread_seconds() - c0;
    total += t;
    state.SetIterationTime(t);
  }
  const double passes = static_cast<double>(state.iterations());
  const double per_pass = total / passes;
  state.counters["Gpx/s"] = static_cast<double>(pixels) / per_pass / 1e9;
  state.counters["vs_memcpy"] = copy / per_pass;
  state.counters["thread_cpu_us"] = cpu / passes * 1e6;
}

// Fastest of the repetitions: on a shared machine the least disturbed run.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

struct Frame {
  explicit Frame(std::uint32_t fill) : pixels(kFrame, fill), canvas(pixels, damage, kWidth, kHeight) {}
  std::vector<std::uint32_t> pixels;
  PixelRect damage{};
  Canvas canvas;
};

constexpr std::uint32_t kColour = 0xFF13232Cu;

void BM_FillRectUnderTransparent(benchmark::State& state) {
  Frame f(0);
  run_passes(
      state, kFrame, [&] { std::fill(f.pixels.begin(), f.pixels.end(), 0u); },
      [&] { vimra::paint::fill_rect_under(f.canvas, 0, 0, kWidth, kHeight, kColour, std::nullopt); });
}
BENCHMARK(BM_FillRectUnderTransparent)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_FillRectUnderOpaque(benchmark::State& state) {
  Frame f(0xFF000000u);
  run_passes(state, kFrame, [] {}, [&] {
    vimra::paint::fill_rect_under(f.canvas, 0, 0, kWidth, kHeight, kColour, std::nullopt);
  });
}
BENCHMARK(BM_FillRectUnderOpaque)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// The same frame fill through the per-pixel form, for comparison.
void BM_FillSpanPlainTransparent(benchmark::State& state) {
  Frame f(0);
  run_passes(
      state, kFrame, [&] { std::fill(f.pixels.begin(), f.pixels.end(), 0u); },
      [&] { vimra::paint::plain::fill_span_under(f.pixels, kColour >> 24, kColour); });
}
BENCHMARK(BM_FillSpanPlainTransparent)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// A half-transparent source and frame, blended in 64-pixel spans; arg 1 uses the per-pixel form.
void BM_BlendSpanUnder(benchmark::State& state) {
  const bool plain = state.range(0) == 1;
  std::vector<std::uint32_t> start(kFrame), frame(kFrame), src(kFrame);
  for (std::size_t i = 0; i < kFrame; ++i) {
    start[i] = 0x80000000u | static_cast<std::uint32_t>((i * 2654435761u) & 0x7F7F7F);
    src[i] = static_cast<std::uint32_t>(96 + i % 64) << 24 | static_cast<std::uint32_t>((i * 40503u) & 0xFFFFFF);
  }
  run_passes(
      state, kFrame, [&] { std::copy(start.begin(), start.end(), frame.begin()); },
      [&] {
        for (std::size_t at = 0; at < kFrame; at += 64) {
          const std::span<std::uint32_t> dst(frame.data() + at, 64);
          const std::span<const std::uint32_t> from(src.data() + at, 64);
          if (plain) {
            vimra::paint::plain::blend_span_under(dst, from);
          } else {
            vimra::paint::blend_span_under(dst, from);
          }
        }
      });
}
BENCHMARK(BM_BlendSpanUnder)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// The noise backdrop over a transparent frame; the argument is the pool's thread count.
void BM_NoiseFill(benchmark::State& state) {
  vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  Frame f(0);
  run_passes(
      state, kFrame, [&] { std::fill(f.pixels.begin(), f.pixels.end(), 0u); },
      [&] {
        vimra::paint::fill_noise_under(f.canvas, std::nullopt, true, std::nullopt, 0, std::nullopt, 0,
                                       std::nullopt);
      });
}
BENCHMARK(BM_NoiseFill)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// The noise behind a frame already covered: the generators run, every blend skips.
void BM_NoiseFillOverOpaque(benchmark::State& state) {
  vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  Frame f(0xFF000000u);
  run_passes(state, kFrame, [] {}, [&] {
    vimra::paint::fill_noise_under(f.canvas, std::nullopt, true, std::nullopt, 0, std::nullopt, 0, std::nullopt);
  });
}
BENCHMARK(BM_NoiseFillOverOpaque)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// A disc of radius 100 on one pool thread, into a cleared 256 × 256 canvas; the
// memcpy reference is its 201 × 201 bounding square.
void BM_FillCircle(benchmark::State& state) {
  vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint32_t> pixels(256 * 256, 0);
  PixelRect damage{};
  const Canvas canvas(pixels, damage, 256, 256);
  run_passes(
      state, 201 * 201, [&] { std::fill(pixels.begin(), pixels.end(), 0u); },
      [&] { vimra::paint::fill_circle(canvas, 0xFF204060u, std::nullopt, 128.3f, 127.6f, 100.0f); });
}
BENCHMARK(BM_FillCircle)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

}  // namespace
