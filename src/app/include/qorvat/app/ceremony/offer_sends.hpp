#pragma once
// Our side of a round's opening: the offer built from the round's key pairs and
// handed to the network thread toward the contact's devices, its re-send, and
// the consent knock that tells a friend we added them.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/network/wire/clutch_frames.hpp"
#include "qorvat/types/contact.hpp"

namespace qorvat::app {

struct AppState;

// Our party in the contact's round: for a sibling the sibling party id of this
// device's key (none until init records it), else our identity key (none
// without the identity seed).
std::optional<types::Id32> round_party_key(AppState& app, const types::Contact& contact);

// The round's offer from the contact's key pairs (which must be present): the
// token over our party and the contact's identity key, created at `created`,
// signed by this device (which must have its keys).
std::expected<network::wire::BuiltClutchOffer, std::string> build_round_offer(AppState& app,
                                                                              const types::Contact& contact,
                                                                              const types::Id32& our_party,
                                                                              std::int64_t created);

// Hands a built offer to the offer channel toward the contact's best address
// (else its last address, else 0.0.0.0:0 without an alternate) and its devices.
// False, sending nothing, without a network thread or a device key of the contact.
bool send_offer_request(AppState& app, const types::Contact& contact, base::Bytes offer);
// The same toward `addr` and `alt` (a reply goes where the peer's frame came from).
bool send_offer_request(AppState& app, const types::Contact& contact, base::Bytes offer,
                        const network::SocketAddr& addr, const std::optional<network::SocketAddr>& alt);

// Sends the friend our knock once per run, while mutual consent is not held:
// "CONSENT: knock sent to {} — ceremony waits for their add". Missing keys, no
// device key of the contact or no network thread: nothing, and a later call retries.
void send_consent_knock(AppState& app, std::size_t contact);
// The same for each contact named by its id that is still listed.
void send_consent_knocks(AppState& app, std::span<const types::Id32> contact_ids);

// Re-sends our offer of the round from its key pairs, stamped with the round's
// opening time: not while another live device of our fleet owns the friend's
// ceremony ("CLUTCH: not re-sending offer to {} — ceremony is parked (owner
// drives)"); silently not without our keys, a network thread, the contact's
// device key or a round with key pairs. `contact` must be a valid position.
void resend_clutch_offer(AppState& app, std::size_t contact);

}  // namespace qorvat::app
