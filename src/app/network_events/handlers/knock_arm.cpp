// The friend knock arm and the consent an add finds waiting. A knock from a
// friend we added is the friend's consent and arms the ceremony; one from a
// token no friend answers yet is kept with the device that signed it, since
// the token alone is computable by anyone from two public identity keys.

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/ceremony_arms.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;
using types::Id32;

LogValue knock_who(const types::Contact& c) { return LogValue::of_text(ceremony_label(c)); }

// The friend (never a sibling) whose conversation with our identity key has `token`.
std::optional<std::size_t> knocking_friend(AppState& app, const Id32& token) {
  const std::optional<Id32> ours = types::party_id(app.identity, false);
  if (!ours) return std::nullopt;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (c.sibling) continue;
    const Id32 parties[] = {*ours, c.identity_key};
    if (types::conversation_token(parties) == token) return i;
  }
  return std::nullopt;
}

// One entry per token and signer: a knock someone else planted first does not
// hide the contact's own. Knocks leave only at the end of their life, the
// oldest first; while every one is younger, a new knock is refused.
void remember_knock(AppState& app, const Id32& token, const Id32& signer) {
  std::deque<EarlyKnock>& knocks = app.early_knocks;
  const auto now = app.services->clock().monotonic_now();
  while (!knocks.empty() && now >= knocks.front().at && now - knocks.front().at >= kEarlyKnockLife) knocks.pop_front();
  if (std::ranges::find(knocks, EarlyKnock{token, signer}) != knocks.end()) return;
  if (knocks.size() >= kEarlyKnockCap) {
    if (!app.early_knocks_full_noted) info("CONSENT: early knocks full — refusing new ones until the oldest expire");
    app.early_knocks_full_noted = true;
    return;
  }
  app.early_knocks_full_noted = false;
  knocks.push_back(EarlyKnock{token, signer, now});
}

void save_knocked(AppState& app, const types::Contact& c) {
  if (!app.storage) return;
  if (auto saved = app::era::save_contact_now(app, c); !saved) {
    info("CONSENT: contact save failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
  }
}

}  // namespace

void on_friend_knock(AppState& app, StatusCall& call, const network::status::FriendKnockReceived& u) {
  const std::optional<std::size_t> index = knocking_friend(app, u.tok);
  if (!index) return remember_knock(app, u.tok, u.signer);
  types::Contact& c = app.contacts[*index];
  if (!device_is_participant(app, c, u.signer)) return;
  if (c.consent && c.clutch_state == types::ClutchState::Pending && c.round.keypairs && c.round.offer_sent) {
    c.round.offer_sent = false;
    info("CONSENT: {} knocked while we already hold mutual consent \u2014 they lack our offer, re-firing it",
         {knock_who(c)});
  }
  if (c.consent) return;
  c.consent = true;
  info("CONSENT: mutual add confirmed with {} \u2014 arming the ceremony", {knock_who(c)});
  if (!c.round.keypairs && !c.keygen_in_flight && app.spawners.clutch_keygen) {
    c.keygen_in_flight = true;
    c.keygen_handle = app.spawners.clutch_keygen(c.id);
  }
  save_knocked(app, c);
  call.fleet_push_wanted = true;
}

bool consent_on_add(AppState& app, std::size_t index) {
  if (index >= app.contacts.size()) return false;
  types::Contact& c = app.contacts[index];
  const std::optional<Id32> ours = types::party_id(app.identity, false);
  if (!ours || c.sibling) return false;
  const Id32 parties[] = {*ours, c.identity_key};
  const Id32 token = types::conversation_token(parties);
  std::deque<EarlyKnock>& knocks = app.early_knocks;
  bool knocked = false;
  bool theirs = false;
  std::erase_if(knocks, [&](const EarlyKnock& k) {
    if (k.token != token) return false;
    knocked = true;
    theirs = theirs || contact_holds_device(c, k.signer);
    return true;
  });
  if (!knocked) return false;
  if (!theirs) {
    info("CONSENT: an early knock for {} was signed by none of its devices — not counted; waiting for their own "
         "knock or offer",
         {knock_who(c)});
    return false;
  }
  c.consent = true;
  info("CONSENT: {} knocked before we added them \u2014 mutual add confirmed by this add, arming the ceremony",
       {knock_who(c)});
  return true;
}

}  // namespace qorvat::app
