#include "qorvat/network/status/pong_tail.hpp"

namespace qorvat::network::status {

PongTailRecord our_pong_tail(const StatusChecker& tables, const Key32& device) {
  PongTailRecord tail;
  tail.sync_rows = copy_sync_records(*tables.sync_rows);
  if (auto name = tables.profile->read_profile_name()) tail.name = std::string(name->begin(), name->end());
  tail.apin = tables.profile->read_avatar_pin();
  tail.locks = read_locked_out_devices(*tables.locked_out);
  if (tables.build_description && is_sibling_device(*tables.siblings, device)) tail.abt = *tables.build_description;
  if (const std::int64_t tip = tables.fleet_tip->load(); tip > 0) tail.ftip = tip;
  tail.brd = kPongTailBrd;
  return tail;
}

void store_pong_seal_keys(KeyedMap& table, DeviceList& sibling_list, std::vector<Key32> siblings,
                          const std::vector<std::pair<Key32, Key32>>& seal_keys) {
  sibling_list.replace(std::move(siblings));
  std::lock_guard lock(table.mu);
  table.map.clear();
  for (const auto& [device, key] : seal_keys) table.map[device] = key;
}

void store_sibling_seal_keys(const StatusChecker& tables, const std::vector<std::pair<Key32, Key32>>& device_keys) {
  std::vector<Key32> devices;
  for (const auto& entry : device_keys) devices.push_back(entry.first);
  store_pong_seal_keys(*tables.pong_seal_keys, *tables.siblings, std::move(devices), device_keys);
}

std::optional<Key32> pong_seal_key(const StatusChecker& tables, const Key32& device) {
  std::lock_guard lock(tables.pong_seal_keys->mu);
  return keyed_map_get(tables.pong_seal_keys->map, device);
}

std::optional<std::expected<base::Bytes, std::string>> seal_pong_tail_for(const StatusChecker& tables,
                                                                          const Key32& device) {
  const std::optional<Key32> key = pong_seal_key(tables, device);
  if (!key) return std::nullopt;
  return build_peer_frame(our_pong_tail(tables, device), *key);
}

}  // namespace qorvat::network::status
