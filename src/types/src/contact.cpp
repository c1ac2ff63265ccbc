#include "qorvat/types/contact.hpp"

#include <algorithm>

#include "base/wipe_whole.hpp"

namespace qorvat::types {

std::string_view clutch_state_name(ClutchState state) {
  switch (state) {
    case ClutchState::Pending: return "Pending";
    case ClutchState::AwaitingProof: return "AwaitingProof";
    case ClutchState::Complete: return "Complete";
  }
  return "Pending";
}

ContactDevice& contact_device_entry(Contact& contact, std::span<const std::uint8_t, 32> device_key) {
  auto it = std::find_if(contact.devices.begin(), contact.devices.end(), [&](const ContactDevice& d) {
    return std::equal(d.device_key.begin(), d.device_key.end(), device_key.begin());
  });
  if (it != contact.devices.end()) return *it;
  ContactDevice& entry = contact.devices.emplace_back();
  std::copy(device_key.begin(), device_key.end(), entry.device_key.begin());
  return entry;
}

void reset_ceremony_state(Contact& contact) {
  CeremonyRound& r = contact.round;
  if (r.working_state) base::wipe_whole(*r.working_state);
  for (base::Bytes& slot : r.slots) base::wipe_whole(slot);
  if (r.pending) base::wipe_whole(*r.pending);
  base::wipe_whole(r.values);
  if (r.value) base::wipe(*r.value);
  if (r.keypairs) zeroize_clutch_keypairs(*r.keypairs);
  r = CeremonyRound{};
}

Contact clone_contact(const Contact& contact) { return contact; }

}  // namespace qorvat::types
