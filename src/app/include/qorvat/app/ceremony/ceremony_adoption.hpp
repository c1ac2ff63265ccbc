#pragma once
// Taking finished completions in on the UI thread (the pump's ceremony step):
// results of a round or era the contact no longer holds are dropped; the rest
// store the devices' pair secret, adopt the chains, record our proof and check
// it against one the peer sent early, save the contact, and hand the chains to
// the chains writer with the completion frame that may leave only once they
// are stored; then the chain-weave probe goes out.

#include <array>
#include <cstdint>
#include <optional>

#include "base/secret.hpp"
#include "yelb/device_vault.hpp"

#include "qorvat/network/status/ceremony_requests.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::app {

struct AppState;

// Plain BLAKE3 of "QORVAT_FANOUT_PAIR_ADDR_v" 0, then the two device keys
// lower first: where both devices keep their pair secret.
types::Id32 fanout_pair_address(const types::Id32& device_a, const types::Id32& device_b);
// The pair secret stored there (entry "fanout_pair" of that address): exactly
// 32 bytes, else none (nothing stored, another length, a vault error).
std::optional<base::Secret<32>> fanout_pair_address(const types::Id32& device_a, const types::Id32& device_b,
                                                    yelb::DeviceVault& vault);

// Our proof of a round as the completion frame to the contact's devices: its
// best address (else `fallback`), signed by this device.
network::status::ClutchCompleteRequest completion_request(const types::Contact& contact, const types::Id32& token,
                                                          const types::Id32& ceremony_id, const types::Id32& proof,
                                                          const zemk::DeviceSigner& device,
                                                          const network::SocketAddr& fallback);

// Takes every waiting result. Nothing without a session (the results wait).
// True when a result was adopted for a contact of the list.
bool check_clutch_ceremonies(AppState& app);

}  // namespace qorvat::app
