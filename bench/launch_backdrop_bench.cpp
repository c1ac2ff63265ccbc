// The pieces of the Launch screen's backdrop: one chromatic wave over a
// 1920 × 256 band, and the logo in a 600 × 200 box on a 1920-wide canvas.

#include <benchmark/benchmark.h>

#include <vector>

#include "qorvat/ui/chromatic_wave/chromatic_wave.hpp"
#include "qorvat/ui/qorvat_logo/qorvat_logo.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

namespace {

void BM_ChromaticWave(benchmark::State& state) {
  constexpr std::size_t kW = 1920, kH = 256;
  // The band is filled once and not cleared between iterations, so each wave is drawn over the
  // last one.
  std::vector<std::uint32_t> pixels(kW * kH, 0xFFEFEBE5u);
  vimra::paint::PixelRect damage;
  const vimra::paint::Canvas canvas(pixels, damage, kW, kH);
  float phase = 0;
  for (auto _ : state) {
    qorvat::ui::draw_chromatic_wave(canvas, {0, kW, 0, kH, 0, static_cast<std::int64_t>(kH)}, phase, 1.5f);
    // Moving the phase on makes each iteration draw a different position of the wave, so the time
    // is an average over many shapes.
    phase += 0.01f;
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ChromaticWave)->Unit(benchmark::kMillisecond);

void BM_Logo(benchmark::State& state) {
  constexpr std::size_t kW = 1920, kH = 400;
  vimra::text::TextRenderer renderer;
  // The faces are added before the loop, so loading them is not part of the time.
  for (const auto& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
  std::vector<std::uint32_t> pixels(kW * kH, 0);
  vimra::paint::PixelRect damage;
  const vimra::paint::Canvas canvas(pixels, damage, kW, kH);
  for (auto _ : state) {
    state.PauseTiming();
    // The canvas is zeroed with the timer stopped, so each logo lands on the same blank pixels.
    std::fill(pixels.begin(), pixels.end(), 0u);
    state.ResumeTiming();
    // Running from 660 to 1260 leaves 660 pixels on each side of the 1920.
    qorvat::ui::draw_logo(canvas, renderer, {660, 1260, 100, 200, 0, static_cast<std::int64_t>(kH)});
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_Logo)->Unit(benchmark::kMillisecond);

}  // namespace
