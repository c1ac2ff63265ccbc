// What the ceremony arms share: the friendship a token names, where its
// device was heard, the wire records as the round keeps them, and the arms'
// places in the handler table.

#include <algorithm>
#include <type_traits>
#include <utility>

#include "logging/log.hpp"
#include "qorvat/network/address/ip_scope.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/network_events/handlers/ceremony_arms.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app {
namespace {

using network::status::StatusUpdate;
using types::ClutchAlgorithm;
using types::Id32;

// `Update` is the event's type, const or not: an arm may take what the event owns.
template <class State, class Update>
void put_arm(StatusHandlers& handlers, void (*arm)(State&, StatusCall&, Update&)) {
  using T = std::remove_const_t<Update>;
  // Building an empty T inside the variant yields its index at run time, so T must be
  // default-constructible. The table is thereby keyed by the same number an event of that type
  // reports.
  handlers[StatusUpdate(std::in_place_type<T>).index()] = [arm](AppState& app, StatusCall& call, StatusUpdate& u) {
    if (T* update = std::get_if<T>(&u)) arm(app, call, *update);
  };
}

}  // namespace

// Derives each contact's token from the pair of ids instead of searching stored chains, so it also
// answers before a friendship has any. The first match wins.
std::optional<TokenMatch> find_contact_for_token(std::span<const types::Contact> contacts, const OwnIds& own,
                                                 const Id32& token) {
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const types::Contact& c = contacts[i];
    const std::optional<Id32>& ours = c.sibling ? own.sibling_party : own.key;
    // Without device keys sibling_party is empty: siblings are skipped here while friends are
    // still tried.
    if (!ours) continue;
    const Id32 parties[] = {*ours, c.identity_key};
    if (types::conversation_token(parties) == token) return TokenMatch{i, c.identity_key, *ours};
  }
  return std::nullopt;
}

std::optional<network::SocketAddr> alternate_address(const types::Contact& contact, const network::SocketAddr& reply) {
  const std::optional<sync::BestAddrs> best = sync::contact_best_addrs(contact);
  if (!best || best->primary == reply) return std::nullopt;
  return best->primary;
}

// Address and device are taken from each call; `changed` is raised only on the step from offline
// to online.
void record_ceremony_peer(StatusCall& call, types::Contact& c, const network::SocketAddr& reply, const Id32& signer) {
  c.ip = reply;
  c.active_device = signer;
  types::ContactDevice& entry = types::contact_device_entry(c, signer);
  (network::ip_is_local(reply.ip) ? entry.lan_addr : entry.public_addr) = reply;
  if (c.online) return;
  c.online = true;
  call.changed = true;
  logging::info("Status: {} is now ONLINE (CLUTCH)", {hex4(c.identity_hash)});
}

// Takes the offer as an rvalue because the keys listed in the table are moved out, which leaves
// the offer unfit for further use.
types::ClutchPublicKeys offer_public_keys(network::wire::ClutchOffer&& offer) {
  types::ClutchPublicKeys keys;
  if (offer.prior) keys.prior = types::EraPrior{offer.prior->tag, offer.prior->index};
  keys.x25519 = offer.x25519;
  keys.braid = offer.braid;
  // Entry 0 is passed over and entry i fills keys.keys[i - 1], so entry 1 lands in slot 0. The
  // table's order and the slots' order must therefore stay in step.
  for (std::size_t i = 1; i < network::wire::kClutchOfferKeyTable.size(); ++i) {
    keys.keys[i - 1] = std::move(offer.*network::wire::kClutchOfferKeyTable[i].member);
  }
  return keys;
}

types::ClutchKemResponseBody kem_response_body(const network::wire::ClutchKemResponse& r) {
  types::ClutchKemResponseBody body;
  auto ct = [&](ClutchAlgorithm a) -> base::Bytes& { return body.ciphertexts[types::secret_slot(a)]; };
  // The ephemeral keys are numbered after the KEMs, so the slot equal to kClutchKems becomes
  // ephemerals[0]. Passing a KEM here would index outside the array.
  auto eph = [&](ClutchAlgorithm a) -> base::Bytes& {
    return body.ephemerals[types::secret_slot(a) - types::kClutchKems];
  };
  ct(ClutchAlgorithm::frodo976) = r.frodo976;
  ct(ClutchAlgorithm::frodo1344) = r.frodo1344;
  ct(ClutchAlgorithm::ntru701) = r.ntru701;
  ct(ClutchAlgorithm::sntrup761) = r.sntrup761;
  ct(ClutchAlgorithm::mlkem1024) = r.mlkem1024;
  ct(ClutchAlgorithm::mceliece460896) = r.mceliece;
  ct(ClutchAlgorithm::hqc256) = r.hqc256;
  eph(ClutchAlgorithm::p384) = r.p384;
  eph(ClutchAlgorithm::secp256k1) = r.secp256k1;
  eph(ClutchAlgorithm::p256) = r.p256;
  eph(ClutchAlgorithm::p521) = r.p521;
  body.x25519 = r.x25519;
  body.target_hqc = r.target_hqc;
  return body;
}

void forget_foreign_chain_probe(types::Contact& c) {
  types::WeaveProbe& probe = c.weave_probe;
  const std::optional<Id32>& current = c.round.ceremony_id;
  // The probe is kept when it belongs to the present round: the same ceremony id, or none on
  // either side. Heard under A with the round now at B, or with no id, it is cleared; so is one
  // heard without an id once the round has one.
  if (probe.heard_ceremony ? current == probe.heard_ceremony : !current) return;
  probe.heard = false;
  probe.heard_ceremony.reset();
}

// Each call fills the place of its own event type, so their order is free.
void install_ceremony_arms(StatusHandlers& handlers) {
  put_arm(handlers, on_clutch_offer);
  put_arm(handlers, on_clutch_kem_response);
  put_arm(handlers, on_clutch_complete);
  put_arm(handlers, on_friend_knock);
}

}  // namespace qorvat::app
