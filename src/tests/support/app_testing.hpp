#pragma once
// An application driven tick by tick on a manual clock, with a window that
// records redraw requests; the log is read back from the sandbox.

#include <gtest/gtest.h>

#include "app_doubles.hpp"
#include "base/testing/sandbox.hpp"
#include "canvas_testing.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::testing {

// The log's texts that start with `prefix`, once the buffer is flushed.
inline std::vector<std::string> log_lines_starting(std::string_view prefix) {
  logging::flush_log();
  std::vector<std::string> out;
  for (auto& t : logging::read_log_texts()) {
    if (t.starts_with(prefix)) out.push_back(t);
  }
  return out;
}

// An application with keys and no stored session, for tests of its network
// wiring: each test fills the network starter its own way after this set-up.
class NetworkAppTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    app = make_test_app(services_with_keys(clock));
    app->session_file.open = [] { return std::optional<ui::SessionRoots>(); };
  }
  void TearDown() override {
    app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  base::ManualClock clock;
  vimra::host::HostCtx ctx;
  std::unique_ptr<ui::QorvatApp> app;
};

class TickTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    app = make_test_app(services_with_keys(clock));
    window = loop.make_window({});
    ctx.window = window.get();
    ctx.viewport = vimra::host::Viewport::of(800, 600, 1.0f);
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  bool tick() { return app->tick(ctx); }
  // A fresh memory vault bound to an identity (0x02..), given to the application as its storage.
  yelb::MemoryVaultHandle attach_memory_vault() {
    yelb::MemoryVaultHandle vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    std::array<std::uint8_t, 32> identity;
    identity.fill(0x02);
    EXPECT_TRUE(vault.vault->set_identity(identity));
    app->storage = vault.vault;
    return vault;
  }
  // Gives the application the network thread's request senders; their receivers come back.
  network::status::NetworkRequestReceivers attach_network_requests() {
    auto [senders, receivers] = network::status::network_request_channels();
    app->network_requests.emplace(std::move(senders));
    return std::move(receivers);
  }
  // The session of a test identity: seed 0x01.., binding 0x02.., handle hash 0x03...
  static ui::SessionRoots test_roots() {
    ui::SessionRoots roots;
    for (std::size_t i = 0; i < 3; ++i) {
      std::array<std::uint8_t, 32> part;
      part.fill(static_cast<std::uint8_t>(i + 1));
      roots.parts[i] = base::Secret<32>(part);
    }
    return roots;
  }
  void sign_in() { app->live_session = test_roots(); }
  // Whether the window was asked to redraw since the last call.
  bool redraw_asked() {
    auto state = loop.windows().back();
    const bool asked = state->redraw_pending;
    state->redraw_pending = false;
    return asked;
  }
  // Ticks every `every` until `total` has passed (a tick at 0 and at `total`).
  void tick_for(std::chrono::milliseconds every, std::chrono::milliseconds total) {
    for (std::chrono::milliseconds t{0};; t += every) {
      tick();
      if (t + every > total) break;
      clock.advance(every);
    }
  }
  static std::vector<std::string> lines_starting(std::string_view prefix) { return log_lines_starting(prefix); }

  base::ManualClock clock;
  std::unique_ptr<ui::QorvatApp> app;
  vimra::FakeEventLoop loop;
  std::unique_ptr<vimra::Window> window;
  vimra::host::HostCtx ctx;
};

// The chrome layer of a window of `viewport`: made on the first call, then
// following the viewport as the host's viewport change does.
inline void size_window(ui::QorvatApp& app, const vimra::host::Viewport& viewport) {
  if (!app.chrome) {
    std::array<vimra::host::HitId, 4> ids{};
    for (auto& id : ids) id = app.hit_ids.next();
    app.chrome.emplace(viewport, 2, ids);
    app.app_plane_a = 0;
    app.app_plane_b = 1;
  } else {
    app.chrome->on_viewport_changed(viewport, false);
  }
}

// What a frame is drawn into, as the host keeps it between frames.
struct FrameTarget {
  const vimra::host::Viewport& viewport;
  vimra::text::TextRenderer& renderer;
  std::vector<std::uint32_t>& pixels;
  std::vector<std::uint8_t>& coverage;
  vimra::paint::PixelRect* damage = nullptr;  // none: the damage is not kept
  vimra::host::HitId pressed = vimra::host::kNoHit;
  bool control = false;
};

// One render of `clip` (the whole window when none); pixels, coverage and the
// mask keep what earlier frames left outside it, as the host's do.
inline void render_frame(ui::QorvatApp& app, const FrameTarget& t, std::optional<vimra::paint::PixelRect> clip = std::nullopt) {
  const vimra::host::Viewport& viewport = t.viewport;
  const std::size_t n = std::size_t{viewport.width} * viewport.height;
  if (t.pixels.size() != n) t.pixels.assign(n, 0);
  if (t.coverage.size() != n) t.coverage.assign(n, 255);
  const vimra::paint::PixelRect area = clip.value_or(vimra::paint::PixelRect{0, 0, viewport.width, viewport.height});
  for (std::size_t y = area.min_y; y < area.max_y; ++y)
    std::fill_n(t.pixels.begin() + static_cast<std::ptrdiff_t>(y * viewport.width + area.min_x), area.width(), 0u);
  vimra::paint::PixelRect unread_damage{};
  vimra::host::HostCtx ctx;
  ctx.viewport = viewport;
  ctx.clip = area;
  ctx.mask_plane = t.coverage;
  ctx.text = &t.renderer;
  ctx.damage = t.damage != nullptr ? t.damage : &unread_damage;
  ctx.pressed_id = t.pressed;
  ctx.control = t.control;
  app.render(t.pixels, ctx);
}

// The application's own render, headless: one frame of the app's state into a
// canvas, its coverage bytes and the chrome's hit mask, with every text run the
// frame drew recorded.
class ScreenTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    app = make_test_app(services_with_keys(clock));
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
    renderer.set_run_observer([this](const vimra::text::DrawnRun& run) { runs.push_back(run); });
    resize(640, 400);
  }
  void TearDown() override {
    renderer.set_run_observer({});
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // The window's size and zoom; the chrome layer follows as the host's viewport change does.
  void resize(std::uint32_t width, std::uint32_t height, float zoom = 1.0f) {
    viewport = vimra::host::Viewport::of(width, height, zoom);
    size_window(*app, viewport);
  }

  // One frame of `clip` (the whole window when none); pixels, coverage and
  // the mask keep what earlier frames left outside it, as the host's do.
  void frame(std::optional<vimra::paint::PixelRect> clip = std::nullopt) {
    runs.clear();
    damage = {};
    render_frame(*app, {viewport, renderer, pixels, coverage, &damage, pressed, control}, clip);
  }

  std::uint32_t pixel(std::size_t x, std::size_t y) const { return pixels.at(y * viewport.width + x); }
  std::uint8_t covered(std::size_t x, std::size_t y) const { return coverage.at(y * viewport.width + x); }
  vimra::host::HitId hit(std::size_t x, std::size_t y) const { return app->chrome->mask.at(x, y); }
  // The first recorded run with exactly this text.
  const vimra::text::DrawnRun* run(std::string_view text) const {
    for (const auto& r : runs) {
      if (r.text == text) return &r;
    }
    return nullptr;
  }
  // How a run stands out on the screen: the contrast between the lightest
  // and the darkest pixel of its box, its ink and the backdrop between.
  double run_contrast(const vimra::text::DrawnRun& r) {
    const float width = renderer.measure(r.text, {.family = r.family, .size = r.size, .weight = r.weight});
    const float left = r.anchor == vimra::text::Alignment::left     ? r.x
                       : r.anchor == vimra::text::Alignment::centre ? r.x - 0.5f * width
                                                                    : r.x - width;
    const auto to_px = [](float v, std::uint32_t end) {
      return static_cast<std::size_t>(std::clamp(v, 0.0f, static_cast<float>(end - 1)));
    };
    const std::size_t x0 = to_px(left, viewport.width), x1 = to_px(left + width, viewport.width);
    const std::size_t y0 = to_px(r.y - 0.5f * r.size, viewport.height), y1 = to_px(r.y + 0.5f * r.size, viewport.height);
    double darkest = shown_luminance(pixel(x0, y0)), lightest = darkest;
    for (std::size_t y = y0; y <= y1; ++y) {
      for (std::size_t x = x0; x <= x1; ++x) {
        const double l = shown_luminance(pixel(x, y));
        darkest = std::min(darkest, l);
        lightest = std::max(lightest, l);
      }
    }
    return luminance_contrast(lightest, darkest);
  }

  base::ManualClock clock;
  std::unique_ptr<ui::QorvatApp> app;
  vimra::text::TextRenderer renderer;
  vimra::host::Viewport viewport;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> coverage;
  vimra::paint::PixelRect damage;
  vimra::host::HitId pressed = vimra::host::kNoHit;
  bool control = false;
  std::vector<vimra::text::DrawnRun> runs;
};

}  // namespace qorvat::testing
