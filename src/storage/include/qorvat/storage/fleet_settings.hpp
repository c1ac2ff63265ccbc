#pragma once
// FleetSettings: the application's settings store. A setting is fleet-linked
// (one row for the whole fleet, replicated through the fleet state document) or
// device-local (a row of this device's own map that overrides the fleet row).
// Reading a key gives the device's own value when it has pinned one, else the
// live fleet value, else, for a linked key whose fleet row is gone, the device's
// last value. Only the UI thread touches the store; jobs get copies.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/storage/settings_blob.hpp"
#include "qxd/value.hpp"
#include "yelb/device_vault.hpp"
#include "zemk/fstate.hpp"

namespace qorvat::storage {

using zemk::DeviceMap;
using zemk::DeviceMapRow;
using zemk::GlobalsRow;

// The effective row of a key, from either list; valid until the store changes.
struct SettingRef {
  const std::string* key = nullptr;
  const qxd::QxdType* value = nullptr;
  std::int64_t updated = 0;
  bool from_device_map = false;

  const qxd::QxdType& operator*() const { return *value; }
  const qxd::QxdType* operator->() const { return value; }
};

class FleetSettings {
 public:
  FleetSettings() = default;
  explicit FleetSettings(zemk::Bytes32 own_device) : own_device(own_device) {}

  std::optional<SettingRef> get(std::string_view key) const;
  // This device's own value of the key (a row of its map that does not follow the fleet).
  std::optional<SettingRef> get_device(std::string_view key) const;
  // False (and nothing changes) when the key already reads as an equal value.
  bool set(std::string_view key, qxd::QxdType value, std::int64_t time);
  // Marks the key's fleet row deleted at `time`, so the deletion replicates
  // like a write; whether a live row was there.
  bool tombstone(std::string_view key, std::int64_t time);
  // This device's own row of the key, whichever its mark (linked flag).
  const DeviceMapRow* device_row(std::string_view key) const;
  // Pins the key to this device (`linked` clear: a new row starts from the
  // effective value, an empty byte string when there is none) or lets it follow
  // the fleet again (`linked` set: the row keeps its value, readable while the
  // fleet has no live row). Nothing happens when the row already carries the
  // mark, or when there is no row and `linked` is set.
  void remove_device(std::string_view key, bool linked, std::int64_t time);
  // Sets this device's row of the key to `value` when it differs (a new row is
  // pinned); whether anything changed.
  bool set_device(std::string_view key, qxd::QxdType value, std::int64_t time);
  // A device-local write: a row that is missing or follows the fleet is first
  // pinned (remove_device with a clear mark), then set_device; whether the
  // pin or the value changed the store.
  bool write_device(std::string_view key, qxd::QxdType value, std::int64_t time);

  // The distinct 32-byte `ke` values of live rows whose key starts with `prefix`,
  // in the order first met.
  static std::vector<zemk::Bytes32> ids_with_prefix(const std::vector<GlobalsRow>& rows, std::string_view prefix);
  static void sort_device_maps(std::vector<DeviceMap>& maps);

  std::vector<GlobalsRow> globals;  // sorted by key
  std::vector<DeviceMap> devices;   // sorted by device
  zemk::Bytes32 own_device{};

 private:
  const DeviceMap* own_map() const;
  DeviceMap* own_map();
  // This device's map, added (empty) when it has none.
  DeviceMap& own_map_made(std::int64_t time);
  const GlobalsRow* live_global(std::string_view key) const;
};

// Takes in a pulled state; true when the store changed (the caller then posts
// persist_settings_after_merge and reapplies the settings).
bool merge_settings_into_app(FleetSettings& store, std::vector<GlobalsRow> pulled_globals,
                             std::vector<DeviceMap> pulled_devices);

std::vector<DeviceMap> clone_setting_rows(const std::vector<DeviceMap>& maps);

// The vault entry "settings" is written by save_settings_blob (settings_blob.hpp).

// The job posted after a merge changed the store: persists the copies it holds and
// logs a failure.
std::move_only_function<void()> persist_settings_after_merge(std::shared_ptr<yelb::DeviceVault> vault,
                                                             std::vector<GlobalsRow> globals,
                                                             std::vector<DeviceMap> devices);

}  // namespace qorvat::storage
