// The application's render at 1920 × 1080: a full repaint of the Launch
// frame (retained layers repainted) on one thread and on the pool, a frame
// with clean layers (nothing changed, and the whole window recomposed from
// them), the chrome layer's repaint, and the outline with its border alone.

#include <benchmark/benchmark.h>

#include "qorvat/ui/qorvat_app/orb/orb.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/host/chrome_frame.hpp"
#include "vimra/par/row_bands.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"

namespace {

using qorvat::ui::QorvatApp;
constexpr std::uint32_t kW = 1920, kH = 1080;

struct LaunchFrame {
  std::unique_ptr<QorvatApp> app =
      qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  vimra::text::TextRenderer renderer;
  vimra::host::Viewport viewport = vimra::host::Viewport::of(kW, kH, 1.0f);
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t{kW} * kH);
  std::vector<std::uint8_t> coverage = std::vector<std::uint8_t>(std::size_t{kW} * kH, 255);
  vimra::paint::PixelRect damage;

  LaunchFrame() {
    for (const auto& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
    std::array<vimra::host::HitId, 4> ids{};
    for (auto& id : ids) id = app->hit_ids.next();
    app->chrome.emplace(viewport, 2, ids);
    if (auto orb = qorvat::ui::decode_orb_asset(qorvat::ui::orb_asset())) {
      app->chrome->backdrop = vimra::host::ChromeBackdrop{orb->pixels, orb->width, orb->height};
      app->orb_image = std::move(*orb);
    }
    app->chrome->accent = vimra::host::ChromeAccent{0xFF1FBFBFu, false};
    auto& box = app->pair_words_box.emplace(app->hit_ids.next());
    box.set_rect(960, 620, 1440, 70);
    box.insert_str("ana", renderer);
    auto& attest = app->attest_button.emplace(app->hit_ids.next(), "Attest");
    attest.set_rect(960, 760, 1080, 80);
    app->screen = qorvat::ui::Screen::launch(qorvat::ui::LaunchStatus::Idle);
    frame({0, 0, kW, kH});
  }

  // The host clears the frame's rectangle before the render; a benchmark
  // passes its state to leave that out of the time.
  void clear(vimra::paint::PixelRect clip) {
    for (std::size_t y = clip.min_y; y < clip.max_y; ++y)
      std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * kW + clip.min_x), clip.width(), 0u);
  }
  void frame(vimra::paint::PixelRect clip, benchmark::State* state = nullptr) {
    if (state != nullptr && !clip.empty()) state->PauseTiming();
    clear(clip);
    if (state != nullptr && !clip.empty()) state->ResumeTiming();
    damage = {};
    vimra::host::HostCtx ctx;
    ctx.viewport = viewport;
    ctx.clip = clip;
    ctx.mask_plane = coverage;
    ctx.text = &renderer;
    ctx.damage = &damage;
    app->render(pixels, ctx);
  }
};

void BM_LaunchFullRepaint(benchmark::State& state) {
  vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  LaunchFrame f;
  for (auto _ : state) {
    for (auto& plane : f.app->chrome->planes) plane.dirty = true;
    f.frame({0, 0, kW, kH}, &state);
    benchmark::DoNotOptimize(f.pixels.data());
  }
}
BENCHMARK(BM_LaunchFullRepaint)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// range(0): 0 nothing changed (the empty damage the host then asks for), 1
// a whole frame with the layers clean (the background is still repainted: a
// whole frame does that).
void BM_CleanLayersFrame(benchmark::State& state) {
  vimra::par::ThreadLimit limit(1);
  LaunchFrame f;
  const vimra::paint::PixelRect clip = state.range(0) == 0 ? vimra::paint::PixelRect{} : vimra::paint::PixelRect{0, 0, kW, kH};
  for (auto _ : state) {
    f.frame(clip, &state);
    benchmark::DoNotOptimize(f.pixels.data());
  }
}
BENCHMARK(BM_CleanLayersFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ChromeLayerRepaint(benchmark::State& state) {
  vimra::par::ThreadLimit limit(1);
  LaunchFrame f;
  f.app->chrome->title = "\u2039 Network";
  for (auto _ : state) {
    vimra::host::repaint_chrome_layer(*f.app->chrome, 1, f.renderer, {});
    benchmark::DoNotOptimize(f.app->chrome->planes[1].pixels.data());
  }
}
BENCHMARK(BM_ChromeLayerRepaint)->Unit(benchmark::kMicrosecond);

void BM_WindowShapeAndBorder(benchmark::State& state) {
  LaunchFrame f;
  vimra::paint::Canvas canvas(f.pixels, f.damage, kW, kH);
  for (auto _ : state) {
    vimra::host::draw_window_frame(canvas, f.coverage, *f.app->chrome, false, {0, 0, kW, kH});
    benchmark::DoNotOptimize(f.coverage.data());
  }
}
BENCHMARK(BM_WindowShapeAndBorder)->Unit(benchmark::kMicrosecond);

}  // namespace
