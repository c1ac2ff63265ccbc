/*
 * Decides which device keys count for a contact and derives the keys that pongs are sealed under,
 * one table entry per device. sibling_device_keys is the shared filter: the sibling, known-device
 * and seal-key tables are all filled from what it lets through. rebuild_sibling_device_table
 * replaces the known devices, then calls refresh_pong_seal_keys, which replaces the siblings at
 * once and hands the key derivation to the seal worker. That job works on copied inputs and does
 * not read AppState, and it swaps the key table's contents under the table's mutex.
 */
#include "qorvat/app/fleet/sibling_devices.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "primitives/blake3.hpp"
#include "qorvat/network/status/pong_tail.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/member_tokens.hpp"

namespace qorvat::app {
namespace {

// The context goes into the derivation, so the same secret under two of these strings gives
// unrelated keys. Both ends must use the same string; editing one changes every key derived with
// it.
constexpr std::string_view kFriendSealContext = "qorvat.pong.seal.v0";
constexpr std::string_view kSiblingSealContext = "qorvat.pong.seal.sib.v0";
constexpr std::string_view kSiblingEpochSealContext = "qorvat.pong.seal.sib.v1";

bool refused(const types::Contact& c, const DeviceKey& key) {
  return std::find(c.refused_devices.begin(), c.refused_devices.end(), key) != c.refused_devices.end();
}

// The result is a plain copy outside the Secret, so its holder has to wipe it; replace_seal_keys
// does that for the derived list.
DeviceKey bytes_of(const base::Secret<32>& key) {
  DeviceKey out;
  std::copy_n(key.data(), out.size(), out.begin());
  return out;
}

}  // namespace

std::optional<DeviceKey> own_device_key(const AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return std::nullopt;
  return keys->ed25519_public_key();
}

// Before the first fold the contact's own pubkey counts beside the fleet members; afterwards the
// member list alone decides. With pubkey P and members {Q}, the result is P, Q before the fold and
// Q after it. A locked-out contact yields nothing, and refused devices are left out in both
// states.
std::vector<DeviceKey> sibling_device_keys(const types::Contact& contact) {
  std::vector<DeviceKey> out;
  if (contact.locked_out) return out;
  if (!contact.fleet_folded_once && contact.pubkey && !refused(contact, *contact.pubkey)) out.push_back(*contact.pubkey);
  for (const DeviceKey& member : contact.fleet_members) {
    if (refused(contact, member)) continue;
    // P was already handled above, so with members {P, Q} it is skipped here and does not appear
    // twice. An empty pubkey equals no member.
    if (!contact.fleet_folded_once && member == contact.pubkey) continue;
    out.push_back(member);
  }
  return out;
}

namespace {

// derive_key(context, secret ‖ low ‖ high); the material is wiped when it goes.
base::Secret<32> pair_seal_key(std::string_view context, std::span<const std::uint8_t, 32> secret,
                               const DeviceKey& ours, const DeviceKey& theirs) {
  // Sorting the two device keys makes the result independent of which end computes it: (A, B) and
  // (B, A) give the same 96 bytes of material, 32 of secret and 32 for each device. The bindings
  // refer to the parameters, which outlive them.
  const auto [low, high] = std::minmax(ours, theirs);
  base::SecretBytes material(secret.begin(), secret.end());
  material.insert(material.end(), low.begin(), low.end());
  material.insert(material.end(), high.begin(), high.end());
  return primitives::blake3_derive_key(context, material);
}

}  // namespace

base::Secret<32> sibling_pong_seal_key(std::span<const std::uint8_t, 32> identity_seed, const DeviceKey& ours,
                                       const DeviceKey& theirs) {
  return pair_seal_key(kSiblingSealContext, identity_seed, ours, theirs);
}

// Two devices agree on this key only while they hold the same epoch value, whereas the seed-based
// key stays the same across epochs.
base::Secret<32> sibling_epoch_pong_seal_key(std::span<const std::uint8_t, 32> epoch_value, const DeviceKey& ours,
                                             const DeviceKey& theirs) {
  return pair_seal_key(kSiblingEpochSealContext, epoch_value, ours, theirs);
}

std::optional<std::array<std::uint8_t, 32>> our_sibling_party_id(const AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return std::nullopt;
  return types::sibling_party_id(keys->ed25519_public_key());
}

namespace {

// What the seal keys come from, copied out of the application state: our
// device key, the identity seed, the fleet epoch's secret, and each contact's
// devices with the friend's identity key for a friend whose conversation has
// someone else in it (none for the rest, sealed under the sibling key).
struct SealKeyContact {
  std::optional<types::Id32> friend_key;
  std::vector<DeviceKey> devices;
};
struct SealKeyInputs {
  DeviceKey ours{};
  base::Secret<32> seed;
  std::optional<base::Secret<32>> epoch;
  std::vector<SealKeyContact> contacts;
};

// A friend's devices share one key, since it comes from the two identities alone; a sibling key
// mixes in both device keys and so differs per device. The output may name a device twice if two
// contacts list it.
std::vector<std::pair<DeviceKey, DeviceKey>> derive_seal_keys(const SealKeyInputs& in) {
  std::vector<std::pair<DeviceKey, DeviceKey>> out;
  for (const SealKeyContact& c : in.contacts) {
    if (c.friend_key) {
      auto agreed = types::friendship_dh(in.seed.span(), *c.friend_key);
      // Without an agreed secret this friend's devices get no entry, and the other contacts are
      // still derived.
      if (!agreed) continue;
      const base::Secret<32> key = primitives::blake3_derive_key(kFriendSealContext, agreed->span());
      for (const DeviceKey& d : c.devices) out.emplace_back(d, bytes_of(key));
      continue;
    }
    for (const DeviceKey& d : c.devices) {
      const base::Secret<32> key = in.epoch ? sibling_epoch_pong_seal_key(in.epoch->span(), in.ours, d)
                                            : sibling_pong_seal_key(in.seed.span(), in.ours, d);
      out.emplace_back(d, bytes_of(key));
    }
  }
  return out;
}

// Clearing and filling under one lock means a reader that takes the lock sees the old table or the
// new one, not a half-filled one. If a device occurs twice, its last key wins. The list is taken
// by reference so that the caller's own copies are wiped.
void replace_seal_keys(network::status::KeyedMap& table, std::vector<std::pair<DeviceKey, DeviceKey>>& keys) {
  {
    std::lock_guard lock(table.mu);
    table.map.clear();
    for (const auto& [device, key] : keys) table.map[device] = key;
  }
  for (auto& entry : keys) base::wipe(entry.second);
}

}  // namespace

void refresh_pong_seal_keys(AppState& app) {
  const services::DeviceTables& tables = app.services->device_tables();
  std::vector<DeviceKey> siblings;
  for (const types::Contact& c : app.contacts) {
    if (!c.sibling || c.locked_out) continue;
    for (const DeviceKey& d : sibling_device_keys(c)) siblings.push_back(d);
  }
  tables.siblings->replace(std::move(siblings));
  std::optional<SealKeyInputs> inputs;
  const std::optional<DeviceKey> ours = own_device_key(app);
  const std::optional<types::Key32>& seed = app.identity.user_identity_seed;
  const std::optional<types::Id32> identity = types::party_id(app.identity, false);
  if (ours && seed && identity) {
    // All three are required. If one is missing, inputs stays empty and the job below still runs,
    // which empties the key table.
    inputs.emplace(SealKeyInputs{*ours, *seed, std::nullopt, {}});
    if (app.fleet_epoch_seal) inputs->epoch = app.fleet_epoch_seal->secret;
    for (const types::Contact& c : app.contacts) {
      const bool friend_with_others = !c.sibling && types::remote_participant_count(c, *identity) > 0;
      inputs->contacts.push_back({friend_with_others ? std::optional(c.identity_key) : std::nullopt,
                                  sibling_device_keys(c)});
    }
  }
  // A key agreement per friend: derived and put in the table by the seal
  // worker, refreshes in the order they were asked for.
  auto job = std::make_shared<std::move_only_function<void()>>(
      [table = tables.pong_seal_keys, inputs = std::move(inputs)] {
        std::vector<std::pair<DeviceKey, DeviceKey>> keys;
        if (inputs) keys = derive_seal_keys(*inputs);
        replace_seal_keys(*table, keys);
      });
  // If post returns false the job runs here on the calling thread, so the table is replaced either
  // way. The shared pointer keeps the one move-only callable usable from both paths.
  if (!app.seal_worker.post([job] { (*job)(); })) (*job)();
}

void rebuild_sibling_device_table(AppState& app) {
  const std::optional<DeviceKey> ours = own_device_key(app);
  std::vector<DeviceKey> known;
  for (const types::Contact& c : app.contacts) {
    for (const DeviceKey& d : sibling_device_keys(c)) {
      // Leaves out our own device and repeats, keeping the first occurrence. With no device key of
      // our own, ours is empty and matches nothing.
      if (d == ours || std::find(known.begin(), known.end(), d) != known.end()) continue;
      known.push_back(d);
    }
  }
  app.services->device_tables().known_devices->replace(std::move(known));
  refresh_pong_seal_keys(app);
  sync::derive_member_device_tokens(app);
}

std::optional<std::array<std::uint8_t, 32>> sibling_party_id_for(std::span<const types::Contact> contacts,
                                                                 std::size_t index, const DeviceKey& ours) {
  if (index >= contacts.size()) return std::nullopt;
  const types::Contact& c = contacts[index];
  if (!c.sibling) return std::nullopt;
  // A stored conversation id takes precedence over the derived token, so a sibling without a
  // pubkey still resolves if it has one.
  if (c.sibling_conversation_id) return c.sibling_conversation_id;
  if (!c.pubkey) return std::nullopt;
  const types::Id32 ids[] = {types::sibling_party_id(ours), types::sibling_party_id(*c.pubkey)};
  return types::conversation_token(ids);
}

}  // namespace qorvat::app
