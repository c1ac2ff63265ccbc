#include "qorvat/storage/settings_store.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/storage/settings_blob.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::storage {

FleetSettings load_settings_store(yelb::DeviceVault& vault, const zemk::Bytes32& own_device) {
  FleetSettings store(own_device);
  // The key the writer stores it under.
  auto stored = vault.get(yelb::identity_list_key(vault, kSettingsEntryName));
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
