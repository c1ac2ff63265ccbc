// The settings front end: applying a large store, encoding the "settings"
// entry, and the You page's profile step of the layout pass with nothing to do.

#include <benchmark/benchmark.h>

#include "base/format.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "yelb/memory_vault.hpp"
#include "zemk/fstate.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;
using qxd::QxdType;

// 1,000 fleet-wide rows over the program's own families and 8 device maps
// (this device's among them) of 40 rows each.
qorvat::storage::FleetSettings large_store(const zemk::Bytes32& own) {
  qorvat::storage::FleetSettings s(own);
  static const char* families[] = {"profile", "share", "react.recent", "fleet.name", "audio.cal.voice", "notify"};
  // These 990 rows and the ten named ones below make up the 1,000. Families take turns, so row 7
  // is "share.entry7" with time 1007, and the last field is true for 35 rows (0, 29, up to 986).
  for (std::size_t i = 0; i < 990; ++i) {
    s.globals.push_back(zemk::GlobalsRow{base::format("{}.entry{}", families[i % 6], i),
                                         QxdType::x(base::format("value number {}", i)), 1000 + static_cast<std::int64_t>(i),
                                         i % 29 == 0});
  }
  for (const char* key : {"updates.auto", "chat.history", "display.base", "display.lang", "notify.ring_wave",
                          "profile.name", "profile.avatar_pin", "display.dozenal", "molecule.history_from_genesis",
                          "notify.vibrate_msg"}) {
    s.globals.push_back(zemk::GlobalsRow{key, QxdType::u0(true), 5, false});
  }
  s.globals.back().value = QxdType::x("de");
  // Rows were appended family by turn, not in key order, so the sort has to follow the last
  // append.
  zemk::sort_rows_by_key(s.globals);
  for (std::uint8_t d = 0; d < 8; ++d) {
    zemk::DeviceMap map;
    // The devices are filled with 0x10, 0x20 and so on up to 0x80; the fourth, 0x40, is then
    // replaced by the caller's own key.
    map.device.fill(static_cast<std::uint8_t>(0x10 * (d + 1)));
    if (d == 3) map.device = own;
    map.map_updated = 50;
    // 34 microphone rows and the six named ones below give the 40 rows of a map.
    for (std::size_t i = 0; i < 34; ++i) {
      map.rows.push_back(zemk::DeviceMapRow{base::format("audio.cal.voice.mic{}.floor", i), QxdType::f5(0.5f), 50, false});
    }
    for (const char* key : {"waves.hold", "waves.voice_dsp", "audio.rx.trim", "display.zoom", "display.window.pos",
                            "display.window.size"}) {
      map.rows.push_back(zemk::DeviceMapRow{key, QxdType::u3(1), 50, false});
    }
    s.devices.push_back(std::move(map));
  }
  // The own key can belong anywhere among the patterned ones, so the maps are sorted once all
  // eight are in.
  qorvat::storage::FleetSettings::sort_device_maps(s.devices);
  return s;
}

std::unique_ptr<QorvatApp> app_with_store() {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  // Built with the app's real device key, so that one of the eight maps belongs to this device.
  app->settings = large_store(app->services->device_keys()->ed25519_public_key());
  app->one_shot_restored = true;
  return app;
}

void BM_ApplySettings1000Globals8Devices(benchmark::State& state) {
  auto app = app_with_store();
  // One apply outside the timer, so the timed ones repeat a store that the app has already taken
  // in.
  qorvat::ui::apply_settings(*app);
  for (auto _ : state) qorvat::ui::apply_settings(*app);
  // The display base is set outside the app object and would outlast it; set to 12 so that what
  // the applied rows left there does not reach a later benchmark.
  qorvat::text::set_display_base(12);
}
BENCHMARK(BM_ApplySettings1000Globals8Devices)->Unit(benchmark::kMicrosecond);

// The bytes of the "settings" entry before the vault seals them.
void BM_EncodeSettingsEntry1000(benchmark::State& state) {
  const auto store = large_store(zemk::Bytes32{});
  std::size_t length = 0;
  for (auto _ : state) {
    // The blob is a new buffer in each iteration, so allocating and freeing it is part of the
    // time.
    const base::Bytes blob = zemk::build_settings_document(store.globals, store.devices);
    length = blob.size();
    benchmark::DoNotOptimize(blob.data());
  }
  state.counters["entry_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_EncodeSettingsEntry1000)->Unit(benchmark::kMicrosecond);

// 48 rows (the 28 fields and 20 custom ones), all loaded; a frame that changes nothing.
void BM_ProfileLayoutPass48RowsUnchanged(benchmark::State& state) {
  auto app = app_with_store();
  for (int i = 0; i < 20; ++i) {
    // Adding 10 keeps the suffix at two digits, extra10 to extra29, so text order and number order
    // agree.
    app->settings->globals.push_back(
        zemk::GlobalsRow{base::format("profile._custom.extra{}", i + 10), QxdType::x(base::format("Extra {}", i)), 5, false});
  }
  // The appended rows broke the order large_store left, so the rows are sorted again before the
  // app reads them.
  zemk::sort_rows_by_key(app->settings->globals);
  auto handle = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  app->storage = handle.vault;
  // This first pass does the work of building and loading the rows; the timed passes then find
  // them in place.
  qorvat::ui::profile_layout_pass(*app);
  // Guards the premise of the measurement: with another row count, or fields not loaded, the run
  // reports an error instead of a misleading time.
  if (app->profile_rows.size() != 48 || !app->profile_fields_loaded) state.SkipWithError("not 48 loaded rows");
  for (auto _ : state) qorvat::ui::profile_layout_pass(*app);
}
BENCHMARK(BM_ProfileLayoutPass48RowsUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
