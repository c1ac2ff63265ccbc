#include "qorvat/storage/settings_store.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/settings_blob.hpp"

namespace qorvat::storage {

FleetSettings load_settings_store(yelb::DeviceVault& vault, const zemk::Bytes32& own_device) {
  FleetSettings store(own_device);
  const base::Secret<32> seed = vault_seed(vault);
  auto stored = vault.get(entry_key(kSettingsEntryName, seed.span()));
  if (!stored || !*stored) return store;
  auto rows = decode_settings_blob(**stored);
  if (!rows) {
    logging::log_record(logging::Level::info, "SETTINGS: stored state unreadable ({}) \xE2\x80\x94 starting empty",
                        {logging::LogValue::of_text(rows.error())});
    return store;
  }
  // The store reads by key and by device; the rows keep that order.
  store.globals = std::move(rows->globals);
  zemk::sort_rows_by_key(store.globals);
  store.devices = std::move(rows->devices);
  FleetSettings::sort_device_maps(store.devices);
  return store;
}

}  // namespace qorvat::storage
