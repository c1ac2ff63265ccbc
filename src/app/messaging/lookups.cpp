// Finding contacts, conversations and keys by device, identity and token.

#include "qorvat/app/messaging/lookups.hpp"

#include <algorithm>

#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"

namespace qorvat::app {
namespace {

bool listed(std::span<const DeviceKey> keys, const DeviceKey& device) { return std::ranges::find(keys, device) != keys.end(); }

}  // namespace

// The order of these tests is the rule. A sibling stands for one device, so just its pubkey
// counts. For a friend, a refused device loses even if it is also listed as a member. Once the
// fleet has been folded, the member list alone decides, so a pubkey that is no longer listed stops
// matching; before that the pubkey counts as well.
bool contact_holds_device(const types::Contact& contact, const DeviceKey& device) {
  if (contact.sibling) return contact.pubkey == device;
  if (listed(contact.refused_devices, device)) return false;
  if (contact.fleet_folded_once) return listed(contact.fleet_members, device);
  return contact.pubkey == device || listed(contact.fleet_members, device);
}

// For a friend this is contact_holds_device. For a sibling contact the test is wider: our own
// device key or the pubkey of any sibling in app.contacts passes, not just the key of the contact
// given.
bool device_is_participant(const AppState& app, const types::Contact& contact, const DeviceKey& device) {
  if (!contact.sibling) return contact_holds_device(contact, device);
  if (const zemk::DeviceSigner* keys = app.services->device_keys(); keys && keys->ed25519_public_key() == device) {
    return true;
  }
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return c.sibling && c.pubkey == device; });
}

bool device_is_participant_of(const AppState& app, const DeviceKey& device, const types::Contact& contact) {
  return device_is_participant(app, contact, device);
}

std::optional<std::size_t> find_contact_by_identity(std::span<const types::Contact> contacts, const types::Id32& id) {
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    if (contacts[i].id == id) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_member_device(std::span<const types::Contact> contacts, const types::Id32& our_party,
                                              const std::optional<types::Id32>& sibling_party,
                                              const DeviceKey& device, const types::Id32& token) {
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const types::Contact& c = contacts[i];
    // The other half of the token depends on the contact: our party id for a friend, sibling_party
    // for a sibling. Without a sibling_party, sibling contacts are passed over.
    const std::optional<types::Id32> other = c.sibling ? sibling_party : std::optional(our_party);
    // The plain comparisons come before the token, which is computed just for contacts that are
    // complete and hold the device.
    if (!other || c.clutch_state != types::ClutchState::Complete || !contact_holds_device(c, device)) continue;
    const types::Id32 ids[] = {*other, c.identity_key};
    if (types::conversation_token(ids) == token) return i;
  }
  return std::nullopt;
}

namespace {

std::optional<std::size_t> find_blind_slot(std::span<const types::Contact> contacts, const types::Id32& token,
                                           bool deposited) {
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const types::Contact& c = contacts[i];
    // The same token can be asked for in either state, so a slot whose deposited flag differs is
    // skipped rather than returned.
    if (c.blind_slot && c.blind_slot->token == token && c.blind_deposited == deposited) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> find_contact_by_blind_token(std::span<const types::Contact> contacts,
                                                       const types::Id32& token) {
  return find_blind_slot(contacts, token, false);
}

std::optional<std::size_t> find_contact_by_deposited_blind_token(std::span<const types::Contact> contacts,
                                                                 const types::Id32& token) {
  return find_blind_slot(contacts, token, true);
}

// A sibling device gets the fleet key and the token is not read. For other devices the token alone
// picks the friendship, and an unknown token gives nullopt.
std::optional<types::Key32> conversation_seal_key(AppState& app, const DeviceKey& device, const types::Id32& token) {
  if (std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return c.sibling && c.pubkey == device; })) {
    return sync::load_fleet_key(app);
  }
  for (const auto& [id, chains] : app.friendships) {
    if (chains.token == token) return chains.history_key;
  }
  return std::nullopt;
}

std::optional<std::size_t> contact_of_friendship(std::span<const types::Contact> contacts,
                                                 const types::Id32& friendship) {
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    if (contacts[i].friendship_id == friendship) return i;
  }
  return std::nullopt;
}

// The pointer leads into app.friendships, so look it up again after that container changes.
types::FriendshipChains* chains_of_friendship(AppState& app, const types::Id32& friendship) {
  for (auto& [id, chains] : app.friendships) {
    if (id == friendship) return &chains;
  }
  return nullptr;
}

}  // namespace qorvat::app
