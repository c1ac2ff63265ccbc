/*
 * Changes a contact in place: its device list, its memory of reset nonces and the state of its key
 * ceremony. A ceremony can be cleared completely or reopened with our own offer kept, and the
 * second is built on the first.
 */
#include "qorvat/types/contact.hpp"

#include <algorithm>


namespace qorvat::types {

std::string_view clutch_state_name(ClutchState state) {
  switch (state) {
    case ClutchState::Pending: return "Pending";
    case ClutchState::AwaitingProof: return "AwaitingProof";
    case ClutchState::Complete: return "Complete";
  }
  // Reached only by a value outside the listed states, for instance one cast from a number.
  return "Pending";
}

ContactDevice& contact_device_entry(Contact& contact, std::span<const std::uint8_t, 32> device_key) {
  auto it = std::find_if(contact.devices.begin(), contact.devices.end(), [&](const ContactDevice& d) {
    return std::equal(d.device_key.begin(), d.device_key.end(), device_key.begin());
  });
  if (it != contact.devices.end()) return *it;
  // Adding an entry can move the others, so a reference from an earlier call should not be used
  // after a later one.
  ContactDevice& entry = contact.devices.emplace_back();
  std::copy(device_key.begin(), device_key.end(), entry.device_key.begin());
  return entry;
}

void remember_reset_nonce(Contact& contact, const std::array<std::uint8_t, 32>& nonce) {
  // Removing the nonce first moves a repeated one to the newest end instead of storing it twice.
  // The list thus runs from oldest to newest, and the front is what drops out when it is over the
  // limit.
  std::erase(contact.reset_nonces, nonce);
  contact.reset_nonces.push_back(nonce);
  if (contact.reset_nonces.size() > kResetNonceMemory) contact.reset_nonces.erase(contact.reset_nonces.begin());
  contact.last_reset_nonce = nonce;
}

bool reset_nonce_applied(const Contact& contact, const std::array<std::uint8_t, 32>& nonce) {
  return contact.last_reset_nonce == nonce ||
         std::find(contact.reset_nonces.begin(), contact.reset_nonces.end(), nonce) != contact.reset_nonces.end();
}

void reset_ceremony_state(Contact& contact) {
  CeremonyRound& r = contact.round;
  contact.clutch_state = ClutchState::Pending;
  contact.completed_their_hqc_prefix.reset();
  // Wiping must come before the reset, which destroys the keys without this function being able to
  // reach them again.
  if (r.keypairs) zeroize_clutch_keypairs(*r.keypairs);
  r.keypairs.reset();
  r.round_opened_at.reset();
  r.slots.clear();
  r.ceremony_id.reset();
  r.offer_provenances.clear();
  r.our_offer_provenance.reset();
  r.their_offer_provenance.reset();
  r.queued_kem_response.reset();
  r.offer_sent = false;
  r.eggs_produced = false;
  r.early_proof_held = false;
  r.encap_in_flight = false;
  r.decap_in_flight = false;
  r.id_mismatch_count = 0;
  r.offerless_ping_cycles = 0;
}

void reopen_round_keeping_our_offer(Contact& contact) {
  CeremonyRound& r = contact.round;
  std::optional<ClutchKeypairs> keypairs = std::move(r.keypairs);
  // A moved-from optional still counts as holding a value, so it is emptied here; otherwise the
  // reset below would treat the leftover as a key set.
  r.keypairs.reset();
  const std::optional<std::int64_t> opened = r.round_opened_at;
  const std::optional<Id32> ours = r.our_offer_provenance;
  reset_ceremony_state(contact);
  r.keypairs = std::move(keypairs);
  r.round_opened_at = opened;
  r.our_offer_provenance = ours;
  // The reset cleared the list as well, so our provenance is put back in both places.
  if (ours) r.offer_provenances.push_back(*ours);
}

Contact clone_contact(const Contact& contact) { return contact; }

}  // namespace qorvat::types
