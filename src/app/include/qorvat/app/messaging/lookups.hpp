#pragma once
// The small lookups the inbound path, the send path, the drain and the
// persistence routing use to find contacts, conversations and keys. Lists are
// searched front to back; the first match wins. Read-only, UI thread.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "qorvat/types/contact.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"

namespace qorvat::app {

struct AppState;

// Whether `device` is one of the contact's devices. A sibling: its own key
// only. A friend: never a refused device; after its fleet was folded once,
// exactly the fleet members; before, its key or a fleet member.
bool contact_holds_device(const types::Contact& contact, const DeviceKey& device);

// Whether `device` takes part in the contact's conversation: for a friend
// contact_holds_device; for a sibling this device's own key or any sibling's key.
bool device_is_participant(const AppState& app, const types::Contact& contact, const DeviceKey& device);
bool device_is_participant_of(const AppState& app, const DeviceKey& device, const types::Contact& contact);

// The first friend (not a sibling) whose contact id is `match.second`, that
// holds the device and whose ceremony is complete, with `match.first`.
template <class T>
std::optional<std::pair<T, std::size_t>> find_contact_for_device(std::span<const types::Contact> contacts,
                                                                const DeviceKey& device,
                                                                const std::pair<T, types::Id32>& match);

std::optional<std::size_t> find_contact_by_identity(std::span<const types::Contact> contacts, const types::Id32& id);

// The contact whose conversation a frame of `token` from `device` belongs to:
// a complete contact holding the device whose conversation_token over {the
// other party, its identity key} is the token; the other party is our party
// id, or for a sibling our sibling party id (siblings are skipped without it).
std::optional<std::size_t> find_member_device(std::span<const types::Contact> contacts, const types::Id32& our_party,
                                              const std::optional<types::Id32>& sibling_party,
                                              const DeviceKey& device, const types::Id32& token);

// The contact whose blind-deposit slot holds `token`, not yet deposited / deposited.
std::optional<std::size_t> find_contact_by_blind_token(std::span<const types::Contact> contacts,
                                                       const types::Id32& token);
std::optional<std::size_t> find_contact_by_deposited_blind_token(std::span<const types::Contact> contacts,
                                                                 const types::Id32& token);

// The key that seals the history of the conversation a frame of `token` from
// `device` belongs to: the fleet key for a sibling's device, else the history
// key of the first friendship whose chains carry the token (none without one).
std::optional<types::Key32> conversation_seal_key(AppState& app, const DeviceKey& device, const types::Id32& token);

// The first contact whose friendship id is `friendship`.
std::optional<std::size_t> contact_of_friendship(std::span<const types::Contact> contacts,
                                                 const types::Id32& friendship);

// The chains of the first record whose id is `friendship`; null without one.
types::FriendshipChains* chains_of_friendship(AppState& app, const types::Id32& friendship);

template <class T>
std::optional<std::pair<T, std::size_t>> find_contact_for_device(std::span<const types::Contact> contacts,
                                                                const DeviceKey& device,
                                                                const std::pair<T, types::Id32>& match) {
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const types::Contact& c = contacts[i];
    if (!c.sibling && c.id == match.second && c.clutch_state == types::ClutchState::Complete &&
        contact_holds_device(c, device)) {
      return std::pair<T, std::size_t>{match.first, i};
    }
  }
  return std::nullopt;
}

}  // namespace qorvat::app
