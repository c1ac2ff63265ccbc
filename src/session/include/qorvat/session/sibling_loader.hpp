#pragma once
// The sibling devices of our own fleet as contacts: one for every device key in
// the stored sibling list, with its stored record laid over it.

#include <vector>

#include "base/clock.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::session {

// A sibling contact of the device `device_key` before anything is known of it:
// its id (and the key its record is stored under) the device's sibling party
// id, its storage seed BLAKE3 of that id, `identity_hash` ours, added =
// roster_updated = `now`.
types::Contact fresh_sibling(const types::Id32& device_key, const types::Id32& identity_hash, std::int64_t now);

// A sibling contact per listed device key, in list order: its id (and the key
// its record is stored under) the device's sibling party id, its storage seed
// BLAKE3 of that id, `identity_hash` ours, added = roster_updated = now. A
// record that cannot be read or decoded leaves the fresh contact in the list and
// one line in the log; an unreadable list gives no siblings.
std::vector<types::Contact> load_siblings_and_contact_states(yelb::DeviceVault& vault, const types::Id32& identity_hash,
                                                             base::Clock& clock = base::system_clock());

}  // namespace qorvat::session
