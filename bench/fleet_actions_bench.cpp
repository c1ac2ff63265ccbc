// A Fleet-page slot press through the dispatcher (decode, the rows of eight
// devices, the Revoke arm moving between two of them) and the hit-mask
// palette of 256 colours.

#include <benchmark/benchmark.h>

#include "qorvat/ui/qorvat_app/debug_chord.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

#include "app_bench.hpp"

namespace {

namespace host = vimra::host;

void BM_FleetSlotPressWithEightDevices(benchmark::State& state) {
  qorvat::bench::AppBench b;
  b.app->live_session.emplace();
  // This device and seven siblings.
  for (std::uint8_t i = 0; i < 7; ++i) {
    qorvat::types::Contact c;
    c.sibling = true;
    c.pubkey.emplace();
    c.pubkey->fill(static_cast<std::uint8_t>(0x40 + i));
    b.app->contacts.push_back(std::move(c));
  }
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

void BM_HitmaskPalette(benchmark::State& state) {
  std::uint32_t seed = 0x12345678u;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qorvat::ui::hitmask_colour_table(seed));
    ++seed;
  }
}
BENCHMARK(BM_HitmaskPalette);

}  // namespace
