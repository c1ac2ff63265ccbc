// The Settings screen's frame with one page, drawn on a 1920 × 1080 canvas
// with a warm renderer (its wrap and glyph caches filled by earlier frames):
// the About page (the principles' wrapped paragraphs) and the Language page
// (sixteen buttons). The layers underneath are not part of it.

#include <benchmark/benchmark.h>

#include <vector>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/settings_frame.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/app_doubles.hpp"

namespace {

constexpr std::uint32_t kW = 1920, kH = 1080;

void settings_page(benchmark::State& state, std::uint8_t page) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  app->screen = qorvat::ui::Screen::settings(page);
  app->settings_tabs = {14, 6, 2};
  app->build_version = {0, 118, 0};
  vimra::text::TextRenderer renderer;
  for (const auto& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
  std::vector<std::uint32_t> pixels(std::size_t{kW} * kH);
  vimra::host::HitMask mask(kW, kH);
  const vimra::host::Viewport viewport = vimra::host::Viewport::of(kW, kH, 1.0f);
  const vimra::paint::PixelRect clip{0, 0, kW, kH};
  for (auto _ : state) {
    std::ranges::fill(pixels, 0u);
    vimra::paint::PixelRect damage{};
    vimra::paint::Canvas canvas(pixels, damage, kW, kH);
    qorvat::ui::draw_settings_screen(*app, canvas, renderer, &mask, clip, viewport, vimra::host::kNoHit);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_SettingsAboutPage(benchmark::State& state) { settings_page(state, 14); }
BENCHMARK(BM_SettingsAboutPage)->Unit(benchmark::kMillisecond);

void BM_SettingsLanguagePage(benchmark::State& state) { settings_page(state, 11); }
BENCHMARK(BM_SettingsLanguagePage)->Unit(benchmark::kMillisecond);

}  // namespace
