#pragma once
// The application as init leaves it (every persistent widget made and placed
// in an 800 × 600 window, the chrome's four controls), driven with scripted
// chrome events on the manual clock. A frame paints the widgets' ids into the
// hit mask, as the host's redraw does, so that presses find them.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/host/chrome_event.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {

namespace ce = vimra::host::chrome_event;

class InputTest : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    vault = yelb::open_memory_vault(store);
    app = testing::make_test_app(testing::services_with_keys(clock, vault.vault));
    ctx.text = &renderer;
    app->init(ctx);
    app->lookup.query.reset();
    frame();
  }
  void TearDown() override {
    app->lookup.query.reset();
    TickTest::TearDown();
  }

  // One whole frame of the current state: the widgets' ids land in the mask.
  void frame() {
    const std::size_t n = std::size_t{ctx.viewport.width} * ctx.viewport.height;
    pixels.assign(n, 0);
    coverage.assign(n, 255);
    vimra::paint::PixelRect damage;
    vimra::host::HostCtx f = ctx;
    f.clip = {0, 0, ctx.viewport.width, ctx.viewport.height};
    f.mask_plane = coverage;
    f.damage = &damage;
    app->render(pixels, f);
  }

  vimra::host::HostRequest event(const vimra::host::ChromeEvent& e) { return app->on_chrome_event(e, ctx); }
  vimra::host::HostRequest key(vimra::host::KeyEvent k) { return event(ce::Key{std::move(k)}); }
  vimra::host::HostRequest named(vimra::host::NamedKey k) { return key(vimra::host::KeyEvent::named(k)); }
  vimra::host::HostRequest type(std::string_view text) { return event(ce::TextCommit{std::string(text)}); }
  // The pointer goes to (x, y) and the left button goes down there.
  vimra::host::HostRequest press_at(float x, float y, std::uint16_t button = 0) {
    ctx.pointer_x = x;
    ctx.pointer_y = y;
    return event(ce::MouseButton{button, 0, false});
  }
  // A whole click as the host delivers it: press, the dispatcher on release over the same id, the release.
  vimra::host::HostRequest click_at(float x, float y) {
    press_at(x, y);
    const vimra::host::HitId id = app->chrome->hit_at(x, y);
    if (id != vimra::host::kNoHit) app->dispatch_action(id, ctx.modifiers(), ctx);
    return event(ce::MouseButton{0, 0, true});
  }
  template <class W>
  static std::pair<float, float> centre(const W& w) {
    return {w.centre_x, w.centre_y};
  }

  // The query worker answers nothing by itself: the test reads its requests.
  void scripted_worker() {
    auto [query, ends] = network::HandleQuery::without_workers(network::kDefaultUdpPort);
    app->lookup.query = std::move(query);
    worker.emplace(std::move(ends));
  }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle vault;
  vimra::text::TextRenderer renderer;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> coverage;
  std::optional<network::HandleQuery::WorkerEnds> worker;
};

}  // namespace qorvat::ui
