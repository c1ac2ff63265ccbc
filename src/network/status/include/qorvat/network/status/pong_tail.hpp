#pragma once
// This device's pong tail for one device, from the shared tables and profile
// slots, sealed under that device's pong-seal key.

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qorvat/network/status/status_checker.hpp"

namespace qorvat::network::status {

// The value a pong tail's `brd` field always has.
inline constexpr std::uint8_t kPongTailBrd = 2;

// The sync rows, the profile name and avatar pin (when set), the locked-out
// devices, the build text (only for a sibling), the fleet tip (only when
// positive) and `brd`.
PongTailRecord our_pong_tail(const StatusChecker& tables, const Key32& device);

// What the fleet code stores when it recomputes the pong-seal keys: `siblings`
// replaces the sibling list, then `seal_keys` (device, key; a later entry of a
// device wins) replaces the table's keys under its lock.
void store_pong_seal_keys(KeyedMap& table, DeviceList& sibling_list, std::vector<Key32> siblings,
                          const std::vector<std::pair<Key32, Key32>>& seal_keys);
// The same where every device with a key is a sibling.
void store_sibling_seal_keys(const StatusChecker& tables, const std::vector<std::pair<Key32, Key32>>& device_keys);

// The pong-seal key stored for `device`, if any.
std::optional<Key32> pong_seal_key(const StatusChecker& tables, const Key32& device);

// Our tail for `device` sealed under its pong-seal key: nothing without a key,
// else the sealed bytes or the error of building or sealing them.
std::optional<std::expected<base::Bytes, std::string>> seal_pong_tail_for(const StatusChecker& tables,
                                                                          const Key32& device);

}  // namespace qorvat::network::status
