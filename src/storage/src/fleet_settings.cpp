/*
 * Holds settings at two levels, global rows and one map of rows per device, and resolves a key
 * from both. A row in this device's map that is not linked overrides the global one; a linked row
 * defers to the live global row and serves its own value only when there is none. Device writes
 * stamp both the row and its map with the caller's time. merge_settings_into_app combines pulled
 * rows with the local ones and tells whether anything changed, and persist_settings_after_merge
 * returns a closure that saves a given set of rows.
 */
#include "qorvat/storage/fleet_settings.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/log_helpers.hpp"

namespace qorvat::storage {

namespace {

// The result points into the row, so it holds only until globals or devices next change.
SettingRef ref_of(const GlobalsRow& r) { return SettingRef{&r.key, &r.value, r.updated, false}; }
SettingRef ref_of(const DeviceMapRow& r) { return SettingRef{&r.key, &r.value, r.updated, true}; }

template <class Map>
auto* find_row(Map* map, std::string_view key) {
  using Row = std::conditional_t<std::is_const_v<Map>, const DeviceMapRow, DeviceMapRow>;
  if (!map) return static_cast<Row*>(nullptr);
  for (auto& r : map->rows) {
    if (r.key == key) return &r;
  }
  return static_cast<Row*>(nullptr);
}

}  // namespace

const DeviceMap* FleetSettings::own_map() const {
  for (const auto& m : devices) {
    if (m.device == own_device) return &m;
  }
  return nullptr;
}

DeviceMap* FleetSettings::own_map() { return const_cast<DeviceMap*>(std::as_const(*this).own_map()); }

const GlobalsRow* FleetSettings::live_global(std::string_view key) const {
  for (const auto& r : globals) {
    if (!r.tombstone && r.key == key) return &r;
  }
  return nullptr;
}

std::optional<SettingRef> FleetSettings::get(std::string_view key) const {
  if (const DeviceMapRow* row = find_row(own_map(), key)) {
    if (!row->linked) return ref_of(*row);
    if (const GlobalsRow* g = live_global(key)) return ref_of(*g);
    return ref_of(*row);
  }
  if (const GlobalsRow* g = live_global(key)) return ref_of(*g);
  return std::nullopt;
}

std::optional<SettingRef> FleetSettings::get_device(std::string_view key) const {
  if (const DeviceMapRow* row = find_row(own_map(), key); row && !row->linked) return ref_of(*row);
  return std::nullopt;
}

// A value equal to the effective one is no change, whichever level it came from, and leaves the
// times untouched. Otherwise an unlinked row of this device takes the write; without one it goes
// to the globals, and a linked device row keeps its own stored value.
bool FleetSettings::set(std::string_view key, qxd::QxdType value, std::int64_t time) {
  if (auto current = get(key); current && **current == value) return false;
  DeviceMap* map = own_map();
  if (DeviceMapRow* row = find_row(map, key); row && !row->linked) {
    row->value = std::move(value);
    row->updated = time;
    map->map_updated = time;
    return true;
  }
  // Erases live and deleted rows alike, so setting a tombstoned key brings it back as a single
  // live row. The sort restores key order after the append.
  std::erase_if(globals, [&](const GlobalsRow& r) { return r.key == key; });
  globals.push_back(GlobalsRow{std::string(key), std::move(value), time, false});
  zemk::sort_rows_by_key(globals);
  return true;
}

bool FleetSettings::tombstone(std::string_view key, std::int64_t time) {
  for (GlobalsRow& r : globals) {
    if (r.tombstone || r.key != key) continue;
    r.tombstone = true;
    r.updated = time;
    return true;
  }
  return false;
}

const DeviceMapRow* FleetSettings::device_row(std::string_view key) const { return find_row(own_map(), key); }

DeviceMap& FleetSettings::own_map_made(std::int64_t time) {
  if (DeviceMap* map = own_map()) return *map;
  // Sorting can move the new map, so it is looked up again by device instead of being taken from
  // the end of the list. The returned reference holds until devices changes again.
  devices.push_back(DeviceMap{own_device, time, {}});
  sort_device_maps(devices);
  return *own_map();
}

// Leaves the linked flag of an existing row as it is, so a write to a linked row does not show
// through get while a live global exists. write_device unlinks the row first, which makes its
// write take effect.
bool FleetSettings::set_device(std::string_view key, qxd::QxdType value, std::int64_t time) {
  DeviceMap& map = own_map_made(time);
  DeviceMapRow* row = find_row(&map, key);
  if (row && row->value == value) return false;
  if (row) {
    row->value = std::move(value);
    row->updated = time;
  } else {
    map.rows.push_back(DeviceMapRow{std::string(key), std::move(value), time, false});
  }
  map.map_updated = time;
  return true;
}

bool FleetSettings::write_device(std::string_view key, qxd::QxdType value, std::int64_t time) {
  // The pin starts from the effective value; a new pin is a change of its own,
  // so it reaches the vault even when the value written equals that value.
  bool pinned = false;
  // With a global x of 5 and no device row, writing 5 pins a new row holding 5. set_device then
  // sees no change, yet the result is true because of the pin.
  if (const DeviceMapRow* row = device_row(key); row == nullptr || row->linked) {
    remove_device(key, false, time);
    pinned = true;
  }
  return set_device(key, std::move(value), time) || pinned;
}

void FleetSettings::remove_device(std::string_view key, bool linked, std::int64_t time) {
  DeviceMapRow* existing = find_row(own_map(), key);
  if (existing && existing->linked == linked) return;
  if (!existing && linked) return;  // nothing to link

  // The effective value is copied before own_map_made runs, which may append to devices and
  // invalidate what get points at. When neither level has the key, the new row holds an empty hR
  // value.
  qxd::QxdType copied = qxd::QxdType::bytes(qxd::Kind::hR, {});
  if (auto current = get(key)) copied = **current;

  DeviceMap& map = own_map_made(time);
  if (DeviceMapRow* row = find_row(&map, key)) {
    row->linked = linked;
    row->updated = time;
  } else {
    map.rows.push_back(DeviceMapRow{std::string(key), std::move(copied), time, linked});
  }
  map.map_updated = time;
}

// Deleted rows, other kinds and values that are not 32 bytes long are passed over. An id found
// under two keys comes out once, at its first place.
std::vector<zemk::Bytes32> FleetSettings::ids_with_prefix(const std::vector<GlobalsRow>& rows, std::string_view prefix) {
  std::vector<zemk::Bytes32> out;
  for (const auto& r : rows) {
    if (r.tombstone || !r.key.starts_with(prefix) || r.value.kind() != qxd::Kind::ke) continue;
    const base::Bytes& b = *r.value.bytes_payload();
    if (b.size() != 32) continue;
    zemk::Bytes32 id;
    std::memcpy(id.data(), b.data(), 32);
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

void FleetSettings::sort_device_maps(std::vector<DeviceMap>& maps) {
  zemk::sort_small_stable(maps, [](const DeviceMap& a, const DeviceMap& b) { return a.device < b.device; });
}

bool merge_settings_into_app(FleetSettings& store, std::vector<GlobalsRow> pulled_globals,
                             std::vector<DeviceMap> pulled_devices) {
  const std::vector<GlobalsRow> globals_before = store.globals;
  const std::vector<DeviceMap> devices_before = clone_setting_rows(store.devices);
  store.globals = zemk::merge_globals_rows(std::move(store.globals), std::move(pulled_globals));
  store.devices = zemk::merge_device_maps(std::move(store.devices), std::move(pulled_devices));
  // Row equality covers times, flags, keys and values (by kind and payload).
  return store.globals != globals_before || store.devices != devices_before;
}

std::vector<DeviceMap> clone_setting_rows(const std::vector<DeviceMap>& maps) { return maps; }

std::move_only_function<void()> persist_settings_after_merge(std::shared_ptr<yelb::DeviceVault> vault,
                                                             std::vector<GlobalsRow> globals,
                                                             std::vector<DeviceMap> devices) {
  // The closure owns its rows and shares the vault. If the store changes before it runs, it still
  // saves the rows it was given, not the newer ones.
  return [vault = std::move(vault), globals = std::move(globals), devices = std::move(devices)] {
    if (auto r = save_settings_blob(*vault, globals, devices); !r) {
      log_info_values("SETTINGS: persist after merge failed: {}", {display_to_string(yelb::yelb_error_fmt(r.error()))});
    }
  };
}

}  // namespace qorvat::storage
