#pragma once
// An application after init in a window (800 × 600 unless asked) over the test
// doubles, for the benchmarks of its hooks; frame() paints one whole frame's
// ids into the mask.

#include <cstdint>
#include <memory>
#include <vector>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"

namespace qorvat::bench {

namespace host = vimra::host;
using qorvat::ui::QorvatApp;

struct AppBench {
  explicit AppBench(std::uint32_t w = 800, std::uint32_t h = 600, float zoom = 1.0f) : width(w), height(h) {
    app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
    window = loop.make_window({});
    ctx.window = window.get();
    ctx.viewport = host::Viewport::of(width, height, zoom);
    ctx.text = &renderer;
    app->init(ctx);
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
