// The settings blob read back from the vault: what decodes is written again by the
// settings writer and reads back to the same rows.

#include "base/clock.hpp"
#include "fleet_state.hpp"
#include "harness.hpp"
#include "qorvat/storage/settings_blob.hpp"

namespace {

base::Bytes written(const qorvat::storage::SettingsRows& rows) {
  base::ManualClock clock;
  return zemk::build_settings_document(rows.globals, rows.devices, clock);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto rows = qorvat::storage::decode_settings_blob(base::ByteView(data, size));
  if (!rows) return 0;
  const base::Bytes once = written(*rows);
  auto again = qorvat::storage::decode_settings_blob(once);
  fuzz::check(again.has_value(), "a written settings blob reads back", again ? "" : again.error());
  fuzz::check(written(*again) == once, "a settings blob reads back as written");
  (void)qorvat::storage::settings_top_families(rows->globals);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  const auto state = sample_fleet_state(0);
  base::ManualClock clock;
  return {
      {"settings", zemk::build_settings_document(state.globals, state.devices, clock)},
      {"settings-empty", zemk::build_settings_document({}, {}, clock)},
  };
}

}  // namespace fuzz
