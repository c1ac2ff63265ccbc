#pragma once
// Working with a contact's ceremony round: fresh slots for both parties, the
// offers' provenances, the round's ceremony id, and whether another live
// device of our fleet owns the friend's ceremony (our round is then parked).

#include <optional>
#include <span>
#include <vector>

#include "qorvat/types/contact.hpp"

namespace qorvat::types {

// One sibling contact with a device key, as the parked test reads it.
struct SiblingDevice {
  bool online = false;
  Id32 device_key{};
  bool presence_heard = false;

  friend bool operator==(const SiblingDevice&, const SiblingDevice&) = default;
};

// Replaces the slots with two fresh ones: the lower of the contact's identity
// key and `our_party` first (bytewise), then the higher.
void new_ceremony_state(Contact& contact, const Id32& our_party);

// Records the provenance of our offer (`ours`) or of theirs: the side's earlier
// provenance leaves the list, the new one joins it once. True when the list changed.
bool record_offer_provenance(Contact& contact, const Id32& provenance, bool ours);

// The round's id: the system hash of BLAKE3("QORVAT_CEREMONY_v" 2, low key,
// high key) and the provenances sorted bytewise. Neither the order of the keys
// nor of the provenances matters.
Id32 ceremony_id_digest(const Id32& party_a, const Id32& party_b, std::span<const Id32> provenances);

// True when the friend's ceremony is owned by another live device of our
// fleet: never for a sibling or without an owner, never when we are the owner;
// always when the owner has woven; else when the owner is a listed sibling
// that is online or whose presence was never heard.
bool ceremony_owned_elsewhere(const Contact& contact, const std::optional<Id32>& our_device_key,
                              std::span<const SiblingDevice> siblings);

// Every sibling contact with a device key, in contact-list order.
std::vector<SiblingDevice> fleet_sibling_devices(std::span<const Contact> contacts);

}  // namespace qorvat::types
