#pragma once
// An application after init in an 800 × 600 window over the test doubles, for
// the benchmarks of its hooks; frame() paints one whole frame's ids into the mask.

#include <memory>
#include <vector>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/app_doubles.hpp"

namespace qorvat::bench {

namespace host = vimra::host;
using qorvat::ui::QorvatApp;

struct AppBench {
  AppBench() {
    app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
    window = loop.make_window({});
    ctx.window = window.get();
    ctx.viewport = host::Viewport::of(800, 600, 1.0f);
    ctx.text = &renderer;
    app->init(ctx);
  }
  void frame() {
    const std::size_t n = std::size_t{800} * 600;
    pixels.assign(n, 0);
    coverage.assign(n, 255);
    vimra::paint::PixelRect damage;
    host::HostCtx f = ctx;
    f.clip = {0, 0, 800, 600};
    f.mask_plane = coverage;
    f.damage = &damage;
    app->render(pixels, f);
  }

  vimra::FakeEventLoop loop;
  std::unique_ptr<vimra::Window> window;
  vimra::text::TextRenderer renderer;
  host::HostCtx ctx;
  std::unique_ptr<QorvatApp> app;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> coverage;
};

}  // namespace qorvat::bench
