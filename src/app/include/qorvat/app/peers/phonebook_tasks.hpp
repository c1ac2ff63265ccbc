#pragma once
// The phonebook work the publication of our record starts, through the seams of
// PhonebookSeams: the registry writes, the seed publication and the direct push
// of our address.

#include <optional>
#include <vector>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/peers/phonebook_state.hpp"

namespace qorvat::app::peers {

// Fills the empty seams with the program's work: the registry and seed tasks
// detached on the service clients' runtime, and the push over the relay.
void fill_phonebook_seams(AppState& app);

// With an identity snapshot: rewrites our records in the primary registry for
// the fleet's member devices.
void spawn_phonebook_registry(AppState& app, const Key32& handle_hash, std::vector<Key32> members);

// With an identity snapshot: publishes our address record to the seed registry.
void spawn_phonebook_seed_publish(AppState& app, const network::SocketAddr& address, const Key32& handle_hash,
                                  std::optional<network::IpAddr> lan);

// Pushes our address to these devices; an empty list does nothing.
void push_address_to_phonebook(AppState& app, std::vector<Key32> devices);

}  // namespace qorvat::app::peers
