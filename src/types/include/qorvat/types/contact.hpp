#pragma once
// Contact: one friend, or one sibling device of our own fleet. So far it holds
// its identity (the keys and ids the contact and sibling lists and its stored
// record are keyed by), its trust level, its times and its profile name; the
// ceremony, era, address, blind-deposit and fleet-view fields join it with the
// code that uses them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qorvat::types {

struct Contact {
  // Identity.
  std::array<std::uint8_t, 32> id{};                   // fixed when the contact is created
  std::array<std::uint8_t, 32> identity_key{};         // names the contact as a party; keys its record
  std::array<std::uint8_t, 32> identity_hash{};        // the contact's handle proof (`hP`)
  std::array<std::uint8_t, 64> identity_signature{};   // the avatar pin kept with the key (`ge`)
  std::optional<std::array<std::uint8_t, 32>> pubkey;  // the contact's device key; a sibling's own key
  bool sibling = false;
  // A stored conversation token of a sibling, used instead of the derived one.
  std::optional<std::array<std::uint8_t, 32>> sibling_conversation_id;
  // The participant count of that sibling conversation. Runtime only: never stored.
  std::uint32_t sibling_participant_count = 0;

  // Friendship.
  std::uint8_t trust_level = 0;  // 0 to 3
  std::optional<std::array<std::uint8_t, 32>> friendship_id;

  // Times, Orven ticks.
  std::int64_t added = 0;
  std::int64_t roster_updated = 0;  // equals `added` until the roster entry changes

  // Profile.
  std::string published_name;

  friend bool operator==(const Contact&, const Contact&) = default;
};

}  // namespace qorvat::types
