// The screens of a signed-in device's own pages at 1920 × 1080 with a warm
// renderer: the Fleet page with eight devices, the You page with its 28
// profile rows, the contact panel's About tab and the add-device screen. The
// layers underneath are not part of it.

#include <benchmark/benchmark.h>

#include <vector>

#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/input/place_widgets.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/add_device_screen.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_panel.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"

namespace {

constexpr std::uint32_t kW = 1920, kH = 1080;

// A signed-in application with a renderer and a frame buffer, set up without a window. Each
// benchmark makes its own, fills in the state its page reads, then calls run or settings;
// construction and that filling stay outside the timed loop.
struct Screen {
  std::unique_ptr<qorvat::ui::QorvatApp> app =
      qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  vimra::text::TextRenderer renderer;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t{kW} * kH);
  vimra::host::HitMask mask{kW, kH};
  vimra::host::Viewport viewport = vimra::host::Viewport::of(kW, kH, 1.0f);
  vimra::paint::PixelRect clip{0, 0, kW, kH};

  Screen() {
    // Faces are added once here, and the renderer then lives through all passes of a benchmark, so
    // whatever it caches between frames is kept.
    for (const auto& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
    std::array<std::uint8_t, 32> seed{};
    // A constant seed gives the same identity on every run. It has to be set here, since the
    // contact panel benchmark derives its own party id from this identity.
    seed.fill(0x11);
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
    app->live_session.emplace();
    // Holds 0 to 14 without 4, and not in numeric order: 13 and 10 come before 5.
    app->settings_tabs = {0, 1, 2, 3, 13, 10, 5, 6, 7, 8, 9, 11, 12, 14};
    app->build_version = {0, 118, 0};
  }
  template <class Draw>
  void run(benchmark::State& state, Draw draw) {
    for (auto _ : state) {
      // Every pass starts from a blank frame and an empty damage rectangle, so no pass builds on
      // the last one's drawing. Clearing the 2,073,600 pixels is part of the measured time.
      std::ranges::fill(pixels, 0u);
      vimra::paint::PixelRect damage{};
      vimra::paint::Canvas canvas(pixels, damage, kW, kH);
      draw(canvas);
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  void settings(benchmark::State& state) {
    run(state, [&](vimra::paint::Canvas& canvas) {
      qorvat::ui::draw_settings_screen(*app, canvas, renderer, &mask, clip, viewport, vimra::host::kNoHit);
    });
  }
};

void BM_FleetPageEightDevices(benchmark::State& state) {
  Screen s;
  s.app->screen = qorvat::ui::Screen::settings(1);
  // Rows go straight into the page's view, so gathering them from contacts is not measured. Row 0
  // is this device, the four even rows are online, and the route runs 0 to 4, then 0 to 2 again
  // for rows 5 to 7.
  for (std::uint8_t i = 0; i < 8; ++i) {
    qorvat::ui::sync::FleetPageRow row;
    row.name = "device " + std::to_string(i);
    row.device.fill(static_cast<std::uint8_t>(0x30 + i));
    row.this_device = i == 0;
    row.online = i % 2 == 0;
    row.route = static_cast<std::uint8_t>(i % 5);
    row.build = "qorvat v0.118.0 linux x86_64";
    s.app->fleet_page.view.rows.push_back(row);
  }
  s.settings(state);
}
BENCHMARK(BM_FleetPageEightDevices)->Unit(benchmark::kMillisecond);

void BM_YouPageAllRows(benchmark::State& state) {
  Screen s;
  s.app->screen = qorvat::ui::Screen::settings(0);
  vimra::host::HostCtx ctx;
  ctx.viewport = s.viewport;
  ctx.text = &s.renderer;
  // Fills the profile rows before the first frame, using the same viewport and renderer the
  // drawing uses. It runs once, so the timing covers drawing and not layout; the counter below
  // reports how many rows there were. The context borrows the renderer, which outlives it.
  qorvat::ui::layout_profile_fields(*s.app, ctx);
  s.settings(state);
  state.counters["rows"] = static_cast<double>(s.app->profile_rows.size());
}
BENCHMARK(BM_YouPageAllRows)->Unit(benchmark::kMillisecond);

void BM_ContactPanelAbout(benchmark::State& state) {
  Screen s;
  // The id is dereferenced unchecked, which relies on the seed the constructor put into the
  // identity.
  const auto own = *qorvat::types::party_id(s.app->identity, false);
  qorvat::types::Contact c;
  c.id.fill(0x21);
  c.identity_key.fill(0x41);
  c.published_name = "Ada";
  // A square of 256 × 256 pixels at three bytes each, 196,608 bytes in one flat grey.
  c.avatar = base::Bytes(256 * 256 * 3, 0x80);
  s.app->conversations.push_back(qorvat::session::contact_conversation(c, own));
  s.app->contacts.push_back(c);
  // The token comes from the conversation just stored, so the open conversation and the contact
  // added above belong to the same person.
  s.app->open_conversation = s.app->conversations.back().token;
  s.app->screen = qorvat::ui::Screen::contact_panel(0);
  s.run(state, [&](vimra::paint::Canvas& canvas) {
    qorvat::ui::draw_contact_panel(*s.app, canvas, s.renderer, &s.mask, s.clip, s.viewport, vimra::host::kNoHit);
  });
}
BENCHMARK(BM_ContactPanelAbout)->Unit(benchmark::kMillisecond);

void BM_AddDeviceScreen(benchmark::State& state) {
  Screen s;
  s.app->screen = qorvat::ui::Screen::add_device();
  s.app->pair_words_box.reset();
  s.app->add_device_status = "matching Able\u2026";
  // Three identical entries, so each row has the same text to draw.
  for (int i = 0; i < 3; ++i) s.app->nearby_devices.push_back({"Amber Otter", {}, true, false});
  s.run(state, [&](vimra::paint::Canvas& canvas) {
    qorvat::ui::draw_add_device_screen(*s.app, canvas, s.renderer, &s.mask, s.clip, s.viewport);
  });
}
BENCHMARK(BM_AddDeviceScreen)->Unit(benchmark::kMillisecond);

}  // namespace
