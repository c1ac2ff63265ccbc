// The image viewer's frame: a whole 2560 × 1440 frame with the panel and both
// plots (one and four threads), the histogram's counting pass over the screen,
// the chromaticity plot with its loci, and a quarter turn and an exposure
// re-map of an 11-megapixel view with what each leaves on the UI thread.

#include <benchmark/benchmark.h>

#include <optional>
#include <utility>
#include <vector>

#include "farnu/display_mapping.hpp"
#include "qorvat/ui/qorvat_app/input/viewer_input.hpp"
#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"
#include "vimra/par/row_bands.hpp"
#include "vimra/text/embedded_faces.hpp"

namespace {

namespace ui = qorvat::ui;

constexpr std::size_t kWidth = 2560, kHeight = 1440;

// A viewer of a w × h gradient with its widgets, in a 2560 × 1440 window.
ui::ImageViewer gradient_viewer(std::uint32_t w, std::uint32_t h) {
  farnu::RenderedImage r;
  r.linear_rgb.resize(std::size_t{w} * h * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::int32_t* p = r.linear_rgb.data() + (std::size_t{y} * w + x) * 3;
      p[0] = static_cast<std::int32_t>(x * 65535u / w);
      p[1] = static_cast<std::int32_t>(y * 65535u / h);
      p[2] = static_cast<std::int32_t>((x + y) * 32767u / (w + h));
    }
  }
  r.display_pixels = farnu::render_display_pixels(r.linear_rgb, 0.0f, false, false, std::nullopt);
  r.display_width = r.view_width = r.rendered_width = r.cell_columns = r.source_width = w;
  r.display_height = r.view_height = r.rendered_height = r.cell_rows = h;
  r.display_bits = 16;
  r.info_lines = {"bench.dng  24.0 MB  2024:05:01 10:00:00", "Qorvat Bench  4096×2730  3 ch  16-bit  planar"};
  ui::ImageViewer v = ui::viewer_from_rendered(std::move(r));
  for (std::size_t i = 0; i < ui::viewer_slot::kCount; ++i) {
    v.controls.emplace_back(static_cast<vimra::host::HitId>(100 + i), "Btn");
  }
  v.slider = vimra::widgets::Slider(static_cast<vimra::host::HitId>(112));
  v.width = kWidth;
  v.height = kHeight;
  return v;
}

// A 2560 × 1440 window with the viewer of a 4096 × 2730 gradient, its faces,
// pixels and hit mask; `draw` paints one frame into the pixels.
struct ViewerWindow {
  vimra::text::TextRenderer text;
  ui::ImageViewer v = gradient_viewer(4096, 2730);
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight);
  vimra::host::HitMask mask{kWidth, kHeight};

  ViewerWindow() {
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_a()) text.add_face(face.bytes);
  }
  void draw(float pointer_x, float pointer_y) {
    vimra::paint::PixelRect damage;
    vimra::paint::Canvas canvas(pixels, damage, kWidth, kHeight);
    ui::render_viewer(v, canvas, text, canvas.bounds(), &mask, 2.0f * kWidth * kHeight / (kWidth + kHeight), 1.0f,
                      pointer_x, pointer_y);
  }
};

void BM_ViewerFrame2560x1440(benchmark::State& state) {
  const vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  ViewerWindow w;
  // The UI thread's frame: the plots' counts for this view are kept (a
  // worker made them once).
  w.draw(900.0f, 700.0f);
  (void)ui::settle_viewer_counts(w.v);
  for (auto _ : state) {
    std::ranges::fill(w.pixels, 0u);
    w.draw(900.0f, 700.0f);
    benchmark::DoNotOptimize(w.pixels.data());
  }
}
BENCHMARK(BM_ViewerFrame2560x1440)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The worker's part for one view: both countings and the plot with its loci.
void BM_ViewerCountJob(benchmark::State& state) {
  const vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  ViewerWindow w;
  w.draw(0, 0);
  const std::optional<ui::ViewerCountRequest> request = ui::viewer_count_request(w.v);
  if (!request) {
    state.SkipWithError("the frame wanted no counts");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ui::count_viewer_view(*request).plot.data());
}
BENCHMARK(BM_ViewerCountJob)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_HistogramCounting(benchmark::State& state) {
  const vimra::par::ThreadLimit limit(1);
  ui::ImageViewer v = gradient_viewer(4096, 2730);
  v.fit_pending = false;
  ui::fit_view(v);
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  vimra::paint::PixelRect damage;
  const vimra::paint::Canvas canvas(pixels, damage, kWidth, kHeight);
  const ui::ViewerFrame f = ui::viewer_frame_quantities(v, canvas, 1800.0f, 1.0f);
  for (auto _ : state) benchmark::DoNotOptimize(ui::count_view_histogram(v, f, false).data());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (f.xr - f.left) * (f.bottom - f.top)));
}
BENCHMARK(BM_HistogramCounting)->Unit(benchmark::kMillisecond);

// The plot from empty counts: the triangle, the line of purples, the disc, the
// cross, the Planckian locus (64 × 441 exponentials) and the spectral locus.
void BM_ChromaticityPlotWithLoci(benchmark::State& state) {
  const vimra::par::ThreadLimit limit(1);
  const std::vector<std::uint32_t> counts(360 * 311, 0);
  for (auto _ : state) benchmark::DoNotOptimize(ui::render_chromaticity_plot(counts, 360, 311).data());
}
BENCHMARK(BM_ChromaticityPlotWithLoci)->Unit(benchmark::kMicrosecond);

void BM_RotateView11Megapixels(benchmark::State& state) {
  ui::ImageViewer v = gradient_viewer(4032, 2752);
  for (auto _ : state) ui::rotate_view(v, true);
}
BENCHMARK(BM_RotateView11Megapixels)->Unit(benchmark::kMillisecond);

// What a quarter turn leaves on the UI thread: taking the worker's turned
// image in (the crop, sizes and orientation, and a fit), the replaced buffers
// handed on.
void BM_TakeTurnedView11Megapixels(benchmark::State& state) {
  ui::ImageViewer v = gradient_viewer(4032, 2752);
  for (auto _ : state) {
    state.PauseTiming();
    ui::TurnedView turned = ui::turn_view_image(ui::turn_request(v, true));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ui::take_turned_view(v, std::move(turned)));
    // The replaced buffers are the worker's to free.
    state.PauseTiming();
    v.spent.clear();
    state.ResumeTiming();
  }
}
// A fixed count: each run turns the picture untimed first.
BENCHMARK(BM_TakeTurnedView11Megapixels)->Iterations(20)->Unit(benchmark::kMillisecond);

// The input's own operations, without a re-map: a crop corner drag step, a
// pan step and the pixel under the pointer.
void BM_ViewerInputHandlers(benchmark::State& state) {
  ui::ImageViewer v = gradient_viewer(4032, 2752);
  ui::fit_view(v);
  v.crop = ui::ViewerCrop{100, 100, 2000, 1500};
  float x = 300.0f;
  for (auto _ : state) {
    x = x > 1500.0f ? 300.0f : x + 1.0f;
    const auto [ix, iy] = ui::screen_to_image_point(v, x, 400.0f);
    ui::on_crop_drag(v, ui::nearest_crop_corner(v, ix, iy), ix, iy);
    ui::pan_view_by(v, 0.5f, 0.25f);
    benchmark::DoNotOptimize(ui::pixel_under_point(v, x, 400.0f));
  }
}
BENCHMARK(BM_ViewerInputHandlers)->Unit(benchmark::kMicrosecond);

// An exposure drag step on an 11-megapixel view: the slider's exposure and the
// picture mapped again (one and four threads).
void BM_ExposureDragRemap11Megapixels(benchmark::State& state) {
  const vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  ui::ImageViewer v = gradient_viewer(4032, 2752);
  float position = 0.25f;
  for (auto _ : state) {
    position = position > 0.5f ? 0.25f : position + 0.01f;
    if (ui::on_exposure_slider(v, position)) ui::rebuild_view_image(v);
    benchmark::DoNotOptimize(v.display_pixels.data());
  }
}
BENCHMARK(BM_ExposureDragRemap11Megapixels)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// What an exposure drag step leaves on the UI thread: the slider's exposure,
// the request for the worker and the mapped picture taken in (the worker's
// mapping and freeing not timed).
void BM_ExposureDragUiShare11Megapixels(benchmark::State& state) {
  ui::ImageViewer v = gradient_viewer(4032, 2752);
  float position = 0.25f;
  for (auto _ : state) {
    position = position > 0.5f ? 0.25f : position + 0.01f;
    if (!ui::on_exposure_slider(v, position)) continue;
    ui::ask_view_remap(v);
    const ui::RemapRequest request = ui::remap_request(v);
    v.remap_wanted = false;
    state.PauseTiming();
    ui::RemappedView remapped = ui::remap_view_image(request);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ui::take_remapped_view(v, std::move(remapped)));
    state.PauseTiming();
    v.spent.clear();
    state.ResumeTiming();
  }
}
// A fixed count: each run maps the picture untimed first.
BENCHMARK(BM_ExposureDragUiShare11Megapixels)->Iterations(40)->Unit(benchmark::kMicrosecond);

}  // namespace
