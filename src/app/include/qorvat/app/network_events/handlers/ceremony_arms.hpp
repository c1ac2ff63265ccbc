#pragma once
// The pass's arms for the ceremony frames and the friend knock. Each one
// decides on the UI thread only: it finds the friendship by the frame's
// conversation token, checks the signing device, records where the device was
// heard, and moves the round one step (stores an offer, derives the ceremony
// id, queues a decapsulation or a completion, compares proofs); key
// generation and encapsulation start once the row is done, the rest waits for
// the deferred stage. A knock from someone not yet added is remembered with
// its signer, so that adding that contact later counts it only when the
// signer is one of the contact's own devices.

#include <cstddef>
#include <optional>
#include <span>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::app {

struct AppState;

// The contact a ceremony frame's token names: the first whose conversation
// token over {our id in that friendship, its identity key} is `token`. Our id
// is our sibling party id for a sibling (siblings are skipped without one),
// else our identity key (friends are skipped without one).
struct TokenMatch {
  std::size_t index = 0;
  types::Id32 identity{};
  types::Id32 our_party{};
};
std::optional<TokenMatch> find_contact_for_token(std::span<const types::Contact> contacts, const OwnIds& own,
                                                 const types::Id32& token);

// The contact's best known address when there is one and it is not `reply`.
std::optional<network::SocketAddr> alternate_address(const types::Contact& contact, const network::SocketAddr& reply);

// Where a ceremony frame came from: `reply` becomes the contact's address and
// that of `signer`'s device entry (its LAN slot for a local address), and the
// contact goes online ("Status: {} is now ONLINE (CLUTCH)", the call changed).
void record_ceremony_peer(StatusCall& call, types::Contact& contact, const network::SocketAddr& reply,
                          const types::Id32& signer);

// The wire records as the round keeps them; the offer's keys are moved out.
types::ClutchPublicKeys offer_public_keys(network::wire::ClutchOffer&& offer);
types::ClutchKemResponseBody kem_response_body(const network::wire::ClutchKemResponse& response);

// Clears the receipt of the peer's chain-weave probe unless it was recorded
// for the contact's current ceremony id; one recorded without an id stays
// only while the contact has no ceremony id.
void forget_foreign_chain_probe(types::Contact& contact);

// The user added the contact at `index`: an early knock for its token counts
// as its consent only when the knock's signer is one of its devices (a knock
// anyone else planted stays unused, and the add waits for the contact's own
// knock or offer). Whether consent was set here.
bool consent_on_add(AppState& app, std::size_t index);

// The arms, as the pass calls them. The offer arm takes the offer's keys out of the update.
void on_clutch_offer(AppState& app, StatusCall& call, network::status::ClutchOfferReceived& update);
void on_clutch_kem_response(AppState& app, StatusCall& call,
                            const network::status::ClutchKemResponseReceived& update);
void on_clutch_complete(AppState& app, StatusCall& call, const network::status::ClutchCompleteReceived& update);
void on_friend_knock(AppState& app, StatusCall& call, const network::status::FriendKnockReceived& update);

// Puts the four arms in their places of the handler table.
void install_ceremony_arms(StatusHandlers& handlers);

}  // namespace qorvat::app
