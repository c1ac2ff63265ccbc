// A Fleet-page slot press through the dispatcher (decode, the rows of eight
// devices, the Revoke arm moving between two of them), the page's ten rows
// built with the secure-link flags cached (no vault lookups) and the hit-mask
// palette of 256 colours.

#include <benchmark/benchmark.h>

#include "qorvat/ui/qorvat_app/debug_chord.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_page_rows.hpp"

#include "app_bench.hpp"

namespace {

namespace host = vimra::host;

// A sibling device whose key is 32 bytes of `fill`.
qorvat::types::Contact sibling(std::uint8_t fill) {
  qorvat::types::Contact c;
  c.sibling = true;
  c.pubkey.emplace();
  c.pubkey->fill(fill);
  return c;
}

void BM_FleetSlotPressWithEightDevices(benchmark::State& state) {
  qorvat::bench::AppBench b;
  b.app->live_session.emplace();
  // This device and seven siblings.
  for (std::uint8_t i = 0; i < 7; ++i) b.app->contacts.push_back(sibling(static_cast<std::uint8_t>(0x40 + i)));
  b.app->screen = qorvat::ui::Screen::settings(static_cast<std::uint8_t>(qorvat::ui::SettingsPage::fleet));
  const host::HitId base = b.app->blocks.settings_page_hit_base + qorvat::ui::kFleetRevokeSlot;
  host::HitId row = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.app->dispatch_action(base + row, 0, b.ctx));
    row = row == 1 ? 2 : 1;  // the arm moves on every press; nothing runs
  }
  if (!b.app->fleet_page.revoke_armed.is_armed()) state.SkipWithError("the press never armed Revoke");
}
BENCHMARK(BM_FleetSlotPressWithEightDevices);

// Goal: at most 20 us for ten rows once every sibling's pair was looked up.
void BM_FleetPageRowsTenWarm(benchmark::State& state) {
  qorvat::bench::AppBench b;
  b.app->live_session.emplace();
  for (std::uint8_t i = 0; i < 8; ++i) {
    qorvat::types::Contact c = sibling(static_cast<std::uint8_t>(0x40 + i));
    c.online = i % 2 == 0;
    b.app->secure_links[*c.pubkey] = i % 3 == 0;
    b.app->contacts.push_back(std::move(c));
  }
  b.app->retired_devices.push_back({});
  (void)qorvat::ui::sync::fleet_page_rows(*b.app);  // the change log writes once
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::ui::sync::fleet_page_rows(*b.app));
  if (qorvat::ui::sync::fleet_page_rows(*b.app).size() != 10) state.SkipWithError("not ten rows");
}
BENCHMARK(BM_FleetPageRowsTenWarm)->Unit(benchmark::kMicrosecond);

void BM_HitmaskPalette(benchmark::State& state) {
  std::uint32_t seed = 0x12345678u;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qorvat::ui::hitmask_colour_table(seed));
    ++seed;
  }
}
BENCHMARK(BM_HitmaskPalette);

}  // namespace
