#pragma once
// Who takes part: our party id in a conversation, the count of other
// participants, the strand digest and the friendship's Diffie-Hellman value.

#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types {

// The identity values our party id comes from, as the application holds them.
struct IdentityValues {
  std::optional<Id32> fleet_party_id;      // the fleet's own party id
  std::optional<Key32> user_identity_seed;  // the identity's Ed25519 seed
  // The last seed party_id derived from, with its Ed25519 public key.
  struct SeedKey {
    Key32 seed;
    Id32 public_key{};
  };
  std::optional<SeedKey> seed_key;
};

// BLAKE3 of "QORVAT_SIBLING_PARTY_v", the byte 1 and `key`: a sibling device's
// party id from its device key, and our party id in a sibling conversation from
// the fleet party id.
Id32 sibling_party_id(std::span<const std::uint8_t, 32> key);

// The first four bytes of BLAKE3 of "QORVAT_S_ID_v0" and `value`, read as a
// little-endian number (and compared as that number).
std::uint32_t s_id_tag(std::span<const std::uint8_t, 32> value);

// In a sibling conversation: sibling_party_id of the fleet party id. Otherwise the Ed25519 public key of the identity seed,
// derived again only when the seed differs from the cached one. None while the
// value it needs is missing.
std::optional<Id32> party_id(IdentityValues& identity, bool sibling);

// The participants other than `id`: a sibling contact's stored count, else 1
// for a friend whose identity key differs from `id`, else 0.
std::uint32_t remote_participant_count(const Contact& contact, const Id32& id);

// hardened_hash of "QORVAT_STRAND_v", the byte 1, the time (8 bytes), the
// length of the bytes (4 bytes) and the bytes.
Id32 strand_hash(std::uint64_t time, base::ByteView bytes);

// BLAKE3 of "QORVAT_FRIENDSHIP_DH_v1" and the X25519 secret shared between our
// Ed25519 seed and their Ed25519 public key, both in Montgomery form. None when
// their key is not a valid point, or when the shared secret is all zeros (a
// small-order key, whose secret anyone can compute).
std::optional<Key32> friendship_dh(std::span<const std::uint8_t, 32> our_seed,
                                   std::span<const std::uint8_t, 32> their_public);

}  // namespace qorvat::types
