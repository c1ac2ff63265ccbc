#include "qorvat/app/fleet/sibling_devices.hpp"

#include <algorithm>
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

constexpr std::string_view kFriendSealContext = "qorvat.pong.seal.v0";
constexpr std::string_view kSiblingSealContext = "qorvat.pong.seal.sib.v0";
constexpr std::string_view kSiblingEpochSealContext = "qorvat.pong.seal.sib.v1";

bool refused(const types::Contact& c, const DeviceKey& key) {
  return std::find(c.refused_devices.begin(), c.refused_devices.end(), key) != c.refused_devices.end();
}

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

std::vector<DeviceKey> sibling_device_keys(const types::Contact& contact) {
  std::vector<DeviceKey> out;
  if (contact.locked_out) return out;
  if (!contact.fleet_folded_once && contact.pubkey && !refused(contact, *contact.pubkey)) out.push_back(*contact.pubkey);
  for (const DeviceKey& member : contact.fleet_members) {
    if (refused(contact, member)) continue;
    if (!contact.fleet_folded_once && member == contact.pubkey) continue;
    out.push_back(member);
  }
  return out;
}

namespace {

// derive_key(context, secret ‖ low ‖ high); the material is wiped when it goes.
base::Secret<32> pair_seal_key(std::string_view context, std::span<const std::uint8_t, 32> secret,
                               const DeviceKey& ours, const DeviceKey& theirs) {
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

base::Secret<32> sibling_epoch_pong_seal_key(std::span<const std::uint8_t, 32> epoch_value, const DeviceKey& ours,
                                             const DeviceKey& theirs) {
  return pair_seal_key(kSiblingEpochSealContext, epoch_value, ours, theirs);
}

std::optional<std::array<std::uint8_t, 32>> our_sibling_party_id(const AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return std::nullopt;
  return types::sibling_party_id(keys->ed25519_public_key());
}

void refresh_pong_seal_keys(AppState& app) {
  const services::DeviceTables& tables = app.services->device_tables();
  std::vector<DeviceKey> siblings;
  for (const types::Contact& c : app.contacts) {
    if (!c.sibling || c.locked_out) continue;
    for (const DeviceKey& d : sibling_device_keys(c)) siblings.push_back(d);
  }
  std::vector<std::pair<DeviceKey, DeviceKey>> seal_keys;
  const std::optional<DeviceKey> ours = own_device_key(app);
  const std::optional<types::Key32>& seed = app.identity.user_identity_seed;
  const std::optional<types::Id32> identity = types::party_id(app.identity, false);
  if (ours && seed && identity) {
    for (const types::Contact& c : app.contacts) {
      if (!c.sibling && types::remote_participant_count(c, *identity) > 0) {
        auto agreed = types::friendship_dh(seed->span(), c.identity_key);
        if (!agreed) continue;
        const base::Secret<32> key = primitives::blake3_derive_key(kFriendSealContext, agreed->span());
        for (const DeviceKey& d : sibling_device_keys(c)) seal_keys.emplace_back(d, bytes_of(key));
        continue;
      }
      for (const DeviceKey& d : sibling_device_keys(c)) {
        const base::Secret<32> key = app.fleet_epoch_seal
                                         ? sibling_epoch_pong_seal_key(app.fleet_epoch_seal->secret.span(), *ours, d)
                                         : sibling_pong_seal_key(seed->span(), *ours, d);
        seal_keys.emplace_back(d, bytes_of(key));
      }
    }
  }
  network::status::store_pong_seal_keys(*tables.pong_seal_keys, *tables.siblings, std::move(siblings), seal_keys);
  for (auto& entry : seal_keys) base::wipe(entry.second);
}

void rebuild_sibling_device_table(AppState& app) {
  const std::optional<DeviceKey> ours = own_device_key(app);
  std::vector<DeviceKey> known;
  for (const types::Contact& c : app.contacts) {
    for (const DeviceKey& d : sibling_device_keys(c)) {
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
  if (c.sibling_conversation_id) return c.sibling_conversation_id;
  if (!c.pubkey) return std::nullopt;
  const types::Id32 ids[] = {types::sibling_party_id(ours), types::sibling_party_id(*c.pubkey)};
  return types::conversation_token(ids);
}

}  // namespace qorvat::app
