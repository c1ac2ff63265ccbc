#include "qorvat/app/ceremony/offer_sends.hpp"

#include <algorithm>
#include <utility>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/status/ceremony_requests.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/messaging/frame_sends.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using network::SocketAddr;

SocketAddr placeholder_addr(const types::Contact& c) { return c.ip.value_or(SocketAddr::v4({0, 0, 0, 0}, 0)); }

// The wire form of our public keys, viewing the round's key pairs.
network::wire::ClutchOfferBody offer_body(const types::ClutchKeypairs& pairs, const types::Id32& tok) {
  network::wire::ClutchOfferBody body;
  body.tok = tok;
  body.x25519 = pairs.x25519_public;
  for (std::size_t i = 0; i < body.keys.size(); ++i) body.keys[i] = pairs.pairs[i].public_key;
  if (pairs.prior) body.prior = network::wire::ClutchPriorEra{pairs.prior->tag, pairs.prior->index};
  body.braid = pairs.braid;
  return body;
}

std::string provenance_prefix(const types::Id32& p) { return base::to_hex(base::ByteView(p).first(4)); }

}  // namespace

std::optional<types::Id32> round_party_key(AppState& app, const types::Contact& contact) {
  return types::party_id(app.identity, contact.sibling);
}

std::expected<network::wire::BuiltClutchOffer, std::string> build_round_offer(AppState& app,
                                                                              const types::Contact& contact,
                                                                              const types::Id32& our_party,
                                                                              std::int64_t created) {
  const zemk::DeviceSigner& keys = *app.services->device_keys();
  const types::Id32 parties[] = {our_party, contact.identity_key};
  return network::wire::build_clutch_offer(offer_body(*contact.round.keypairs, types::conversation_token(parties)),
                                           keys.ed25519_public_key(), keys.ed25519().seed(), created, &keys);
}

bool send_offer_request(AppState& app, const types::Contact& contact, base::Bytes offer) {
  if (auto best = sync::contact_best_addrs(contact)) {
    return send_offer_request(app, contact, std::move(offer), best->primary, best->alternate);
  }
  return send_offer_request(app, contact, std::move(offer), placeholder_addr(contact), std::nullopt);
}

bool send_offer_request(AppState& app, const types::Contact& contact, base::Bytes offer, const SocketAddr& addr,
                        const std::optional<SocketAddr>& alt) {
  if (!app.network_requests || !contact.pubkey) return false;
  network::status::ClutchOfferRequest r;
  r.offer = std::move(offer);
  r.relay_keys = sync::contact_device_keys(contact);
  r.addr = addr;
  r.alt_addr = alt;
  r.device_key = *contact.pubkey;
  return app.network_requests->clutch_offer.send(std::move(r)).has_value();
}

void send_consent_knock(AppState& app, std::size_t index) {
  if (index >= app.contacts.size()) return;
  types::Contact& c = app.contacts[index];
  if (c.consent || c.sibling || c.knock_sent) return;
  const std::optional<types::Id32> ours = types::party_id(app.identity, false);
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!ours || !c.pubkey || keys == nullptr) return;
  const types::Id32 parties[] = {*ours, c.identity_key};
  network::status::PtSendRequest r;
  r.addr = placeholder_addr(c);
  if (auto it = std::find_if(c.devices.begin(), c.devices.end(),
                             [&](const types::ContactDevice& d) { return d.device_key == *c.pubkey; });
      it != c.devices.end() && it->lan_addr) {
    r.alt = it->lan_addr;
  }
  r.relay_keys = sync::contact_device_keys(c);
  r.recipient_key = *c.pubkey;
  auto knock = network::wire::build_friend_knock(types::conversation_token(parties), keys->ed25519_public_key(),
                                                 keys->ed25519().seed(), qxd::OrvenTime::now(app.clock()), keys);
  if (!knock) {
    info("CONSENT: knock build failed: {}", {LogValue::of_text(knock.error())});
    return;
  }
  r.frame = std::move(*knock);
  if (!send_frame_now(app, std::move(r))) return;
  c.knock_sent = true;
  info("CONSENT: knock sent to {} \u2014 ceremony waits for their add", {LogValue::of_text(ceremony_label(c))});
}

void send_consent_knocks(AppState& app, std::span<const types::Id32> contact_ids) {
  for (const types::Id32& id : contact_ids) {
    const auto it = std::find_if(app.contacts.begin(), app.contacts.end(),
                                 [&](const types::Contact& c) { return c.id == id; });
    if (it != app.contacts.end()) send_consent_knock(app, static_cast<std::size_t>(it - app.contacts.begin()));
  }
}

void resend_clutch_offer(AppState& app, std::size_t index) {
  types::Contact& c = app.contacts[index];
  const zemk::DeviceSigner* keys = app.services->device_keys();
  std::optional<types::Id32> our_device;
  if (keys != nullptr) our_device = keys->ed25519_public_key();
  const std::vector<types::SiblingDevice> siblings = types::fleet_sibling_devices(app.contacts);
  if (types::ceremony_owned_elsewhere(c, our_device, siblings)) {
    info("CLUTCH: not re-sending offer to {} \u2014 ceremony is parked (owner drives)",
         {LogValue::of_text(ceremony_label(c))});
    return;
  }
  const std::optional<types::Id32> ours = round_party_key(app, c);
  if (!ours || keys == nullptr) return;
  if (!app.network_requests || !c.pubkey || !c.round.keypairs) return;
  const std::int64_t created = c.round.round_opened_at.value_or(qxd::OrvenTime::now(app.clock()));
  auto offer = build_round_offer(app, c, *ours, created);
  if (!offer) {
    info("CLUTCH: Failed to build offer QXD for {}: {}", {LogValue::of_text(ceremony_label(c)), LogValue::of_text(offer.error())});
    return;
  }
  info("CLUTCH: re-sending full offer to {} (prov={}...)",
       {LogValue::of_text(ceremony_label(c)), LogValue::of_text(provenance_prefix(offer->provenance))});
  (void)types::record_offer_provenance(c, offer->provenance, true);
  if (send_offer_request(app, c, std::move(offer->doc))) c.round.offer_sent = true;
}

}  // namespace qorvat::app
