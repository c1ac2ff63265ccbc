/*
 * Picks and carries out the remedy when a friendship's era is out of step or due for renewal.
 * run_era_repair() turns a trigger into facts, has decide_era_verdict() judge them, and then
 * holds, asks our other devices, proposes a light ratchet or arms a heavy weave. Asking the fleet
 * spans several calls: the pull is noted in era_pulls_in_flight, misses are collected per device,
 * and when the live siblings have all missed, the repair runs again using the peer era kept in
 * era_observations.
 */
#include "qorvat/app/eras/era_repair.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"
#include "qorvat/app/reach/attention.hpp"

namespace qorvat::app::era {

namespace {

using logging::LogValue;
using Kind = EraRepairVerdict::Kind;

constexpr std::string_view kFreshChannelReason =
    "peer on a channel we cannot order and no live sibling holds it \u2014 fresh channel (consent gate not yet built)";

const EraObservation* observation_of(const AppState& app, const Id32& token) {
  auto at = std::ranges::find(app.era_observations, token, &EraObservation::token);
  return at == app.era_observations.end() ? nullptr : &*at;
}

// Keeps just the latest sighting per token, because a later FleetAllMissed trigger carries no peer
// era of its own and has to fall back on this one.
void observe(AppState& app, const Id32& token, const types::StaleEraObserved& seen) {
  auto at = std::ranges::find(app.era_observations, token, &EraObservation::token);
  if (at != app.era_observations.end()) {
    at->index = seen.peer_index;
    at->tag = seen.peer_tag;
  } else {
    app.era_observations.push_back(EraObservation{token, seen.peer_index, seen.peer_tag});
  }
}

// No recorded owner counts as ours, but a recorded owner with no device keys loaded does not, as
// the two cannot be compared.
bool our_device_owns(const AppState& app, const types::Contact& c) {
  if (!c.ceremony_owner) return true;
  const ::zemk::DeviceSigner* keys = app.services->device_keys();
  return keys != nullptr && *c.ceremony_owner == keys->ed25519_public_key();
}

// Asks the sibling devices for a newer era. If no signer or frame can be had, nothing is recorded,
// so the fleet still counts as unasked and a later trigger can try again.
void pull_fleet(AppState& app, const types::Contact& c, const types::FriendshipChains& chains) {
  const std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  if (!signer) return;
  auto frame = network::wire::build_chain_pull(chains.token, chains.era_index, types::era_tag(chains),
                                               sync::sibling_frame_now(app), *signer);
  if (!frame) return;
  // One entry per token, so a repeated pull updates the era asked about instead of adding a second
  // entry.
  auto at = std::ranges::find(app.era_pulls_in_flight, chains.token, &sync::EraPullInFlight::token);
  if (at != app.era_pulls_in_flight.end()) {
    at->era_index = chains.era_index;
  } else {
    app.era_pulls_in_flight.push_back(sync::EraPullInFlight{chains.token, chains.era_index, {}});
  }
  sync::broadcast_to_siblings(app, *frame);
  logging::info("ERA: era_pull for {} \u2014 asking the fleet for an era newer than #{}",
                {LogValue::of_text(ceremony_label(c)), LogValue::of_unsigned(chains.era_index)});
}

}  // namespace

// A sibling whose presence was never heard counts as live; it is left out only once it has been
// heard and is now offline, or when it is locked out.
bool live_sibling(const types::Contact& c) {
  return c.sibling && !c.locked_out && !(c.presence_heard && !c.online);
}

// Requires a valid contact index and a friendship whose chains exist, as both are dereferenced
// unchecked; run_era_repair() tests them first. Besides collecting facts it records a stale
// sighting in era_observations.
EraFacts gather_era_facts(AppState& app, std::size_t contact, const types::EraRepairTrigger& trigger) {
  const types::Contact& c = app.contacts[contact];
  const types::FriendshipChains& chains = *chains_of_friendship(app, *c.friendship_id);
  EraFacts f;
  f.trigger = trigger;
  std::optional<std::uint32_t> observed;
  if (const auto* stale = std::get_if<types::StaleEraObserved>(&trigger)) {
    f.peer = classify_peer_era(chains, stale->peer_tag, stale->peer_index);
    observed = stale->peer_tag;
    observe(app, chains.token, *stale);
  } else if (std::holds_alternative<types::FleetAllMissed>(trigger)) {
    const EraObservation* seen = observation_of(app, chains.token);
    // With no sighting remembered, the peer is taken to be ahead of us.
    f.peer = seen ? classify_peer_era(chains, seen->tag, seen->index) : PeerEra::Ahead;
    if (seen) observed = seen->tag;
  } else {
    // Nudge and cadence triggers bring no evidence of a mismatch, so the peer counts as being on
    // our era.
    f.peer = PeerEra::Same;
  }
  // Stranded means the peer still sits on the era that our last heavy weave retired. An empty
  // observed tag compares unequal to the retired one, so it cannot set this.
  f.stranded = f.peer == PeerEra::Behind && !c.sibling && chains.retired && chains.retired->heavy &&
               observed == chains.retired->tag;
  // Wider than live_sibling(): a sibling that is offline but not locked out still counts, so the
  // state is not reported as NoSiblings just because the other devices are away.
  const bool any_sibling = std::ranges::any_of(app.contacts, [](const types::Contact& s) { return s.sibling && !s.locked_out; });
  if (!any_sibling) {
    f.siblings = FleetPullState::NoSiblings;
  } else if (std::holds_alternative<types::FleetAllMissed>(trigger)) {
    f.siblings = FleetPullState::AllMissed;
  } else {
    const bool asked = std::ranges::any_of(app.era_pulls_in_flight, [&](const auto& p) { return p.token == chains.token; });
    f.siblings = asked ? FleetPullState::Asked : FleetPullState::Unasked;
  }
  f.own = our_device_owns(app, c);
  f.capable = c.era_cap;
  return f;
}

void run_era_repair(AppState& app, std::size_t contact, const types::EraRepairTrigger& trigger) {
  if (contact >= app.contacts.size()) return;
  const types::Contact& c = app.contacts[contact];
  if (!c.friendship_id || chains_of_friendship(app, *c.friendship_id) == nullptr) return;
  const EraFacts facts = gather_era_facts(app, contact, trigger);
  const EraRepairVerdict verdict = decide_era_verdict(facts);
  const std::string label = ceremony_label(c);
  logging::info("ERA: {} {}", {LogValue::of_text(label), LogValue::of_text(era_decision_text(facts, verdict))});
  switch (verdict.kind) {
    case Kind::Hold:
      logging::info("ERA: {} holding \u2014 {}", {LogValue::of_text(label), LogValue::of_text(std::string(verdict.reason))});
      return;
    case Kind::PullFleet:
      pull_fleet(app, c, *chains_of_friendship(app, *c.friendship_id));
      return;
    case Kind::HeavyWeave:
      arm_heavy_weave(app, contact, "repair verdict");
      return;
    case Kind::ConsentFresh:
      // A heavy weave is armed only from a settled state. During an unfinished ceremony, a running
      // completion or key generation, the current ceremony is left to finish.
      if (c.clutch_state == types::ClutchState::Complete && !c.round.completion_running && !c.keygen_in_flight) {
        arm_heavy_weave(app, contact, kFreshChannelReason);
      } else {
        logging::info("ERA: {} is on a channel we cannot order against ours \u2014 a ceremony is already running, "
                      "leaving it to finish",
                      {LogValue::of_text(label)});
      }
      return;
    case Kind::LightRatchet:
      propose_light_ratchet(app, contact);
      return;
  }
}

// Called for one device's miss at a time and acts on the last one needed. A miss with no matching
// pull is ignored, for instance one that arrives after the pull was closed.
void on_era_pull_all_missed(AppState& app, const Key32& token, const Key32& device) {
  auto pull = std::ranges::find(app.era_pulls_in_flight, token, &sync::EraPullInFlight::token);
  if (pull == app.era_pulls_in_flight.end()) return;
  const std::uint64_t asked_at = pull->era_index;
  if (std::ranges::find(pull->missed_by, device) == pull->missed_by.end()) pull->missed_by.push_back(device);
  // With live siblings A and B, a miss from A leaves the pull open and a miss from B then closes
  // it. Presence is read afresh on each miss, and a live sibling without a pubkey keeps the pull
  // open because its answer cannot be matched.
  const bool all_missed = std::ranges::all_of(app.contacts, [&](const types::Contact& s) {
    if (!live_sibling(s)) return true;
    return s.pubkey && std::ranges::find(pull->missed_by, *s.pubkey) != pull->missed_by.end();
  });
  if (!all_missed) return;
  // Erased before the repair runs, so a new pull for this token would start with an empty list of
  // misses. The index was copied out above because erasing invalidates pull.
  app.era_pulls_in_flight.erase(pull);
  logging::info("ERA: every live sibling answered the era_pull with a miss \u2014 no era newer than #{} in the fleet",
                {LogValue::of_unsigned(asked_at)});
  // Finds the friend behind the token and stops at the first match, so one exhausted pull leads to
  // one repair.
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (c.sibling || !c.friendship_id) continue;
    const types::FriendshipChains* chains = chains_of_friendship(app, *c.friendship_id);
    if (chains == nullptr || chains->token != token) continue;
    run_era_repair(app, i, types::FleetAllMissed{});
    return;
  }
}

}  // namespace qorvat::app::era
