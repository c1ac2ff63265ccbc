// The Settings screen's frame with one page, drawn on a 1920 × 1080 canvas
// with a warm renderer (its wrap and glyph caches filled by earlier frames):
// the About page (the principles' wrapped paragraphs), the Language page
// (sixteen buttons), the Security page of a signed-in device and the Updates
// page offering a release with 200 downloaded notes, the Diagnostics page,
// its log viewer over 32,768 records, the Ideas page with 50 items and the
// Vault page with its figures and a bin's rows. The layers underneath are not
// part of it.

#include <benchmark/benchmark.h>

#include <vector>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/request.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "../src/tests/support/manifest_testing.hpp"

namespace {

constexpr std::uint32_t kW = 1920, kH = 1080;

using Setup = void (*)(qorvat::ui::QorvatApp&);

void settings_page(benchmark::State& state, std::uint8_t page, Setup setup = nullptr) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  if (setup != nullptr) setup(*app);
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

void BM_SettingsSecurityPage(benchmark::State& state) {
  settings_page(state, 2, [](qorvat::ui::QorvatApp& app) { app.live_session.emplace(); });
}
BENCHMARK(BM_SettingsSecurityPage)->Unit(benchmark::kMillisecond);

// 200 notes of a line or two each in the downloaded notes of release 118.
void BM_SettingsUpdatesPage200Notes(benchmark::State& state) {
  settings_page(state, 6, [](qorvat::ui::QorvatApp& app) {
    app.release_manifest = qorvat::testing::manifest_entry({0, 118, 0});
    std::string notes = "# Notes\n## v118\n";
    for (int i = 0; i < 200; ++i) {
      notes += "- **Change " + std::to_string(i) + ":** what the change does for the person using the program, " +
               (i % 3 == 0 ? "with a longer tail that wraps onto a second line of the column\n" : "briefly\n");
    }
    app.update_notes = std::move(notes);
  });
}
BENCHMARK(BM_SettingsUpdatesPage200Notes)->Unit(benchmark::kMillisecond);

void BM_SettingsDiagnosticsPage(benchmark::State& state) {
  settings_page(state, 7, [](qorvat::ui::QorvatApp& app) { app.log_size_of = [] { return std::uint64_t{3'500'000}; }; });
}
BENCHMARK(BM_SettingsDiagnosticsPage)->Unit(benchmark::kMillisecond);

// The viewer over a full view of 32,768 records, scrolled half way.
void BM_SettingsLogViewer32768(benchmark::State& state) {
  settings_page(state, 7, [](qorvat::ui::QorvatApp& app) {
    app.log_viewer_open = true;
    for (std::int64_t i = 0; i < 32'768; ++i) {
      logging::LogEntry e;
      e.text = "NET: peer " + std::to_string(i) + " answered a ping after some milliseconds on its route";
      e.time = qxd::OrvenTime::unix_epoch_ticks + (1'772'600'767 + i) * qxd::OrvenTime::ticks_per_second;
      e.level = static_cast<std::uint8_t>(i % 5);
      app.log_rows.push_back(std::move(e));
    }
    app.settings_scroll_b = 5'000.0f;
  });
}
BENCHMARK(BM_SettingsLogViewer32768)->Unit(benchmark::kMillisecond);

void BM_SettingsIdeasPage50Items(benchmark::State& state) {
  settings_page(state, 8, [](qorvat::ui::QorvatApp& app) {
    for (int i = 0; i < 50; ++i) {
      qorvat::ui::IdeaRecord r;
      r.id[0] = static_cast<std::uint8_t>(i);
      r.kind = i % 2 == 0 ? "idea" : "fix";
      r.text = "An idea of a sentence or two, written by the person using the program, number " + std::to_string(i);
      r.status = "received";
      r.answer = i % 3 == 0 ? "Thank you — this is planned for a later release of the program." : "";
      app.my_ideas.push_back(std::move(r));
    }
  });
}
BENCHMARK(BM_SettingsIdeasPage50Items)->Unit(benchmark::kMillisecond);

void BM_SettingsVaultPage(benchmark::State& state) {
  settings_page(state, 9, [](qorvat::ui::QorvatApp& app) {
    yelb::VaultStats stats;
    stats.gen = 118;
    stats.tract_len = 16384;
    stats.plow = 9000;
    stats.reap = 2500;
    stats.live = 1234;
    stats.live_total = 5000;
    qorvat::storage::VaultStatus status;
    status.stats = stats.to_bytes();
    status.flag = 0;
    app.vault_status = status;
    for (std::uint64_t i = 0; i < 12; ++i) app.vault_bin_rows.push_back({"contact " + std::to_string(i), 1'000'000 / (i + 1), 100 + i});
  });
}
BENCHMARK(BM_SettingsVaultPage)->Unit(benchmark::kMillisecond);

}  // namespace
