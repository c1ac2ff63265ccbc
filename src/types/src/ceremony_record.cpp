/*
 * Keeps the records of a two-party ceremony on a contact: its slots, the provenances of the
 * offers, and an id digest that does not depend on which side computes it, because parties and
 * provenances are sorted before hashing. It also decides whether the ceremony belongs to another
 * of our devices, judged against the sibling list that fleet_sibling_devices draws from the
 * contacts.
 */
#include "qorvat/types/ceremony_record.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "primitives/blake3.hpp"
#include "qorvat/crypto/system_hash.hpp"

namespace qorvat::types {

void new_ceremony_state(Contact& contact, const Id32& our_party) {
  const Id32& low = std::min(contact.identity_key, our_party);
  const Id32& high = std::max(contact.identity_key, our_party);
  contact.round.slots.clear();
  contact.round.slots.push_back(ClutchSlot{.party = low});
  contact.round.slots.push_back(ClutchSlot{.party = high});
}

bool record_offer_provenance(Contact& contact, const Id32& provenance, bool ours) {
  CeremonyRound& r = contact.round;
  std::optional<Id32>& side = ours ? r.our_offer_provenance : r.their_offer_provenance;
  const std::optional<Id32> previous = std::exchange(side, provenance);
  bool changed = false;
  // A replaced offer takes its old provenance out of the list: when ours goes from A to B, [A, C]
  // becomes [C, B] and the result is true. Recording B again changes nothing and returns false.
  if (previous && *previous != provenance) changed = std::erase(r.offer_provenances, *previous) > 0;
  if (std::ranges::find(r.offer_provenances, provenance) != r.offer_provenances.end()) return changed;
  r.offer_provenances.push_back(provenance);
  return true;
}

Id32 ceremony_id_digest(const Id32& party_a, const Id32& party_b, std::span<const Id32> provenances) {
  constexpr std::string_view kTag = "QORVAT_CEREMONY_v";
  const std::array<std::uint8_t, 1> version{0x02};
  primitives::Blake3 h1;
  h1.update(base::as_bytes(kTag)).update(version).update(std::min(party_a, party_b)).update(std::max(party_a, party_b));
  std::vector<Id32> sorted(provenances.begin(), provenances.end());
  std::ranges::sort(sorted);
  base::Bytes input;
  input.reserve(32 * (1 + sorted.size()));
  const primitives::Blake3Digest first = h1.finalize();
  input.insert(input.end(), first.begin(), first.end());
  for (const Id32& p : sorted) input.insert(input.end(), p.begin(), p.end());
  return crypto::system_hash(input);
}

bool ceremony_owned_elsewhere(const Contact& contact, const std::optional<Id32>& our_device_key,
                              std::span<const SiblingDevice> siblings) {
  if (contact.sibling || !contact.ceremony_owner) return false;
  if (our_device_key && *our_device_key == *contact.ceremony_owner) return false;
  if (contact.owner_woven) return true;
  // Until the owner is woven, a listed sibling holds the ceremony while it is online or its
  // presence has not been heard yet; one known to be offline, or not listed, does not.
  auto owner = std::ranges::find(siblings, *contact.ceremony_owner, &SiblingDevice::device_key);
  return owner != siblings.end() && (owner->online || !owner->presence_heard);
}

std::vector<SiblingDevice> fleet_sibling_devices(std::span<const Contact> contacts) {
  std::vector<SiblingDevice> out;
  for (const Contact& c : contacts) {
    if (!c.sibling || !c.pubkey) continue;
    out.push_back(SiblingDevice{.online = c.online, .device_key = *c.pubkey, .presence_heard = c.presence_heard});
  }
  return out;
}

}  // namespace qorvat::types
