// The Settings screen's frame on the Base page in dozenal (the clock, the
// lesson's opening, the digits table with the verse and the seventeen cards
// with their tables: about a hundred wrapped lines) and on the Wave page with
// six profiles and a last-wave summary, drawn on a 1920 × 1080 canvas. Warm:
// the renderer's caches and the page's wrapped lines filled by earlier frames;
// first: a fresh renderer and an empty wrap cache, as the page's first frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"

namespace {

constexpr std::uint32_t kW = 1920, kH = 1080;

std::unique_ptr<qorvat::ui::QorvatApp> page_app(std::uint8_t page) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  app->screen = qorvat::ui::Screen::settings(page);
  app->settings_tabs = {0, 1, 2, 3, 4, 5, 10, 6, 7, 8, 9, 11, 12, 13, 14};
  return app;
}

std::unique_ptr<vimra::text::TextRenderer> loaded_renderer() {
  auto renderer = std::make_unique<vimra::text::TextRenderer>();
  for (const auto& face : vimra::text::embedded_faces_group_b()) renderer->add_face(face.bytes);
  return renderer;
}

struct Frame {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t{kW} * kH);
  vimra::host::HitMask mask{kW, kH};

  void draw(qorvat::ui::QorvatApp& app, vimra::text::TextRenderer& renderer) {
    std::ranges::fill(pixels, 0u);
    vimra::paint::PixelRect damage{};
    vimra::paint::Canvas canvas(pixels, damage, kW, kH);
    qorvat::ui::draw_settings_screen(app, canvas, renderer, &mask, {0, 0, kW, kH}, vimra::host::Viewport::of(kW, kH, 1.0f),
                                     vimra::host::kNoHit);
    benchmark::DoNotOptimize(pixels.data());
  }
};

std::unique_ptr<qorvat::ui::QorvatApp> dozenal_base_page() {
  qorvat::text::set_display_base(12);
  auto app = page_app(12);
  app->dozenal_opened_at = qxd::OrvenTime::now(base::system_clock()) - 40 * qxd::OrvenTime::ticks_per_second;
  app->dozenal_answer_shown = true;
  return app;
}

void BM_BasePageDozenalWarm(benchmark::State& state) {
  auto app = dozenal_base_page();
  auto renderer = loaded_renderer();
  Frame frame;
  frame.draw(*app, *renderer);
  for (auto _ : state) frame.draw(*app, *renderer);
  state.counters["wraps"] = static_cast<double>(app->base_page_wrapped.wraps());
}
BENCHMARK(BM_BasePageDozenalWarm)->Unit(benchmark::kMillisecond);

// The lesson scrolled to its middle: the same work, other lines in view.
void BM_BasePageDozenalScrolledWarm(benchmark::State& state) {
  auto app = dozenal_base_page();
  auto renderer = loaded_renderer();
  Frame frame;
  frame.draw(*app, *renderer);
  app->settings_scroll_b = 0.5f * app->settings_scroll_b_max;
  frame.draw(*app, *renderer);
  for (auto _ : state) frame.draw(*app, *renderer);
}
BENCHMARK(BM_BasePageDozenalScrolledWarm)->Unit(benchmark::kMillisecond);

void BM_BasePageDozenalFirstFrame(benchmark::State& state) {
  auto app = dozenal_base_page();
  Frame frame;
  for (auto _ : state) {
    state.PauseTiming();
    auto renderer = loaded_renderer();
    app->base_page_wrapped = {};
    state.ResumeTiming();
    frame.draw(*app, *renderer);
  }
}
BENCHMARK(BM_BasePageDozenalFirstFrame)->Unit(benchmark::kMillisecond);

void BM_WavePageSummarySixProfilesWarm(benchmark::State& state) {
  qorvat::text::set_display_base(12);
  auto app = page_app(10);
  app->earpiece_trim = -2;
  app->services->audio_route().set("Earpiece", -4.5f);
  for (int i = 0; i < 6; ++i) {
    app->mic_profile_rows.push_back({"Microphone " + std::to_string(i), 30.0f + static_cast<float>(i), 0.05f, 10});
  }
  app->services->voice_measure().finish(qorvat::wave::VoiceMeasureResult{38, 0.06f, 840});
  qorvat::wave::WaveSummary s;
  s.seconds = 754;
  s.rtt_floor_ms = 18;
  s.rtt_typical_ms = 26;
  s.rtt_worst_ms = 140;
  s.windows_lost = 12;
  s.windows_total = 3770;
  s.end_tier = 3;
  s.gain_start_tenths = 10;
  s.gain_end_tenths = 14;
  s.reaims = {{41, 10, 14}, {90, 14, 12}};
  app->services->last_wave().set(s);
  auto renderer = loaded_renderer();
  Frame frame;
  frame.draw(*app, *renderer);
  for (auto _ : state) frame.draw(*app, *renderer);
}
BENCHMARK(BM_WavePageSummarySixProfilesWarm)->Unit(benchmark::kMillisecond);

}  // namespace
