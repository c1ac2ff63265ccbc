#pragma once
// An application after init in a window (800 × 600 unless asked) over the test
// doubles (or over the caller's application), for the benchmarks of its hooks;
// frame() paints one whole frame's ids into the mask, damaged_frame() the part
// the application reports changed.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/paint/finalize.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"

namespace qorvat::bench {

namespace host = vimra::host;
using qorvat::ui::QorvatApp;

struct AppBench {
  explicit AppBench(std::uint32_t w = 800, std::uint32_t h = 600, float zoom = 1.0f)
      : AppBench(qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock())), w, h,
                 zoom) {}
  // Over an application the caller made (its services, its network starter).
  AppBench(std::unique_ptr<QorvatApp> made, std::uint32_t w, std::uint32_t h, float zoom = 1.0f)
      : width(w), height(h), app(std::move(made)) {
    window = loop.make_window({});
    ctx.window = window.get();
    ctx.viewport = host::Viewport::of(width, height, zoom);
    ctx.text = &renderer;
    app->init(ctx);
  }
  // Whether the application asked its window for a redraw since the last
  // call (the host draws a frame for each such ask).
  bool take_redraw_request() {
    bool asked = false;
    for (const auto& w : loop.windows()) asked = std::exchange(w->redraw_pending, false) || asked;
    return asked;
  }
  void frame() {
    const std::size_t n = std::size_t{width} * height;
    pixels.assign(n, 0);
    coverage.assign(n, 255);
    vimra::paint::PixelRect damage;
    host::HostCtx f = ctx;
    f.clip = {0, 0, width, height};
    f.mask_plane = coverage;
    f.damage = &damage;
    app->render(pixels, f);
  }
  // One frame as the host draws one that is not forced: the damage the
  // application reports, after its scroll blit, cleared and painted over the
  // last frame's pixels.
  void damaged_frame() {
    const std::size_t n = std::size_t{width} * height;
    if (pixels.size() != n) frame();
    const vimra::paint::PixelRect clip = app->frame_damage(width, height);
    if (app->scroll_request) {
      const host::ScrollRequest& s = *app->scroll_request;
      vimra::paint::scroll_pixels(pixels, width, height, s.region.min_x, s.region.min_y, s.region.max_x,
                                  s.region.max_y, s.dy);
    }
    for (std::size_t y = clip.min_y; y < std::min<std::size_t>(clip.max_y, height); ++y) {
      std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * width + clip.min_x),
                  std::min<std::size_t>(clip.max_x, width) - std::min<std::size_t>(clip.min_x, width), 0u);
    }
    vimra::paint::PixelRect damage;
    host::HostCtx f = ctx;
    f.clip = clip;
    f.mask_plane = coverage;
    f.damage = &damage;
    app->render(pixels, f);
  }

  std::uint32_t width;
  std::uint32_t height;
  vimra::FakeEventLoop loop;
  std::unique_ptr<vimra::Window> window;
  vimra::text::TextRenderer renderer;
  host::HostCtx ctx;
  std::unique_ptr<QorvatApp> app;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> coverage;
};

}  // namespace qorvat::bench
