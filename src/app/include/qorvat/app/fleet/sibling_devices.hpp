#pragma once
// The device tables the network thread reads, rebuilt from the contact table:
// the known devices of every contact, our sibling devices and the keys that
// seal pong tails for each device.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/secret.hpp"
#include "qorvat/types/contact.hpp"

namespace qorvat::app {

struct AppState;

using DeviceKey = std::array<std::uint8_t, 32>;

// This device's public device key; none without device keys.
std::optional<DeviceKey> own_device_key(const AppState& app);

// A contact's devices as the tables see them: none when it is locked out; once
// its fleet was folded, its fleet members; otherwise its own key first, then the
// fleet members. Refused devices never count.
std::vector<DeviceKey> sibling_device_keys(const types::Contact& contact);

// The pong-seal key shared with a sibling device, whichever of the two
// devices asks: derive_key("qorvat.pong.seal.sib.v1", epoch value, low key,
// high key) once the fleet holds an epoch; before, the identity seed in the
// epoch value's place under "qorvat.pong.seal.sib.v0".
base::Secret<32> sibling_pong_seal_key(std::span<const std::uint8_t, 32> identity_seed, const DeviceKey& ours,
                                       const DeviceKey& theirs);
base::Secret<32> sibling_epoch_pong_seal_key(std::span<const std::uint8_t, 32> epoch_value, const DeviceKey& ours,
                                             const DeviceKey& theirs);

// This device's sibling party id: sibling_party_id of its device key; none
// without device keys.
std::optional<std::array<std::uint8_t, 32>> our_sibling_party_id(const AppState& app);

// The token of the sibling conversation with the contact at `index`: the
// contact's stored sibling conversation id, else conversation_token over the
// sibling party ids of our device key and the contact's. None for a contact
// that is no sibling or has no device key.
std::optional<std::array<std::uint8_t, 32>> sibling_party_id_for(std::span<const types::Contact> contacts,
                                                                 std::size_t index, const DeviceKey& ours);

// Rewrites the sibling list and the pong-seal keys: a friend's devices under the
// key of the friendship's Diffie-Hellman value, every other contact's (siblings,
// and friends with nobody else in the conversation) under the sibling key of
// the fleet epoch, or of the identity seed while there is no epoch. Without
// the identity seed or this device's keys the table stays empty. The sibling
// list is rewritten at once; the keys (a key agreement per friend) are derived
// from copies on the seal worker, which replaces the table in the order the
// refreshes were asked for.
void refresh_pong_seal_keys(AppState& app);

// Rewrites the known devices (every contact's but ours, once each), then the
// pong-seal keys, then the member device token table.
void rebuild_sibling_device_table(AppState& app);

}  // namespace qorvat::app
