#pragma once
// A new contact record for an identity being added: from a search result, from
// a nearby identity found off-grid, or the self-contact of our own handle.

#include <span>
#include <string_view>

#include "base/clock.hpp"
#include "qorvat/types/contact.hpp"

namespace qorvat::types {

// The identity's friend-facing key of a handle: the Ed25519 public key whose
// secret seed is the handle seed. The expanded secret is wiped at once.
Id32 handle_party_key(std::string_view handle);

// A fresh contact: `identity_key` the handle's party key, `id` the BLAKE3 of
// the device key, `identity_hash` the handle proof, `pubkey` the device key
// (32 zero bytes for the self-contact), `added` and `roster_updated` now in
// Orven ticks (read twice), consent given; every other field empty. The
// caller fills the addresses it knows, then lists and saves the contact.
Contact init_contact_record(std::string_view handle, std::span<const std::uint8_t, 32> handle_proof,
                            std::span<const std::uint8_t, 32> device_key, base::Clock& clock);

}  // namespace qorvat::types
