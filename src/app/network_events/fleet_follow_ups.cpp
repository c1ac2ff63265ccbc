/*
 * Acts on what the status handlers collected in the call, once per kind: fleet refreshes, era
 * repair, consent knocks, ceremony steps, probes and chain resets. Contacts are often named by
 * their index in app.contacts, which is checked again at the time of use. Much of the work goes
 * through optional function members of the app, which are tested before each call, so an unset one
 * simply skips its part. The fleet stamps are kept in the app and hold back repeated refetches
 * across calls.
 */
#include "qorvat/app/network_events/fleet_follow_ups.hpp"

#include <algorithm>
#include <string>

#include "logging/log.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/messaging/chain_probe.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/lifecycle/network_startup.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/chain_sync/chain_reset.hpp"
#include "qorvat/app/fleet/contact_fleet_refresh.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;

// Each listed index still in the contact list, in order.
template <class Fn>
void for_listed(AppState& app, const std::vector<std::uint64_t>& indexes, Fn fn) {
  for (const std::uint64_t i : indexes) {
    // The index was noted earlier in the call and the list may have shrunk since: with 3 contacts,
    // index 3 is skipped.
    if (i < app.contacts.size()) fn(static_cast<std::size_t>(i));
  }
}

}  // namespace

std::vector<FleetRefetch> refetch_due(std::span<const FleetRefetch> entries, std::vector<FleetStamp>& stamps) {
  std::vector<FleetRefetch> sorted(entries.begin(), entries.end());
  std::ranges::sort(sorted, [](const FleetRefetch& a, const FleetRefetch& b) {
    return a.handle_hash != b.handle_hash ? a.handle_hash < b.handle_hash : a.claimed_tip < b.claimed_tip;
  });
  const auto dup = std::ranges::unique(sorted, {}, &FleetRefetch::handle_hash);
  sorted.erase(dup.begin(), dup.end());
  std::vector<FleetRefetch> due;
  for (const FleetRefetch& e : sorted) {
    auto stamp = std::ranges::find(stamps, e.handle_hash, &FleetStamp::handle_hash);
    // A claim must be above the stamp to be due. With a stamp of 8, a claim of 8 is skipped, while
    // 9 is due and raises the stamp to 9. A handle without a stamp is due at once and gets one.
    if (stamp != stamps.end() && e.claimed_tip <= stamp->tip) continue;
    if (stamp == stamps.end()) {
      stamps.push_back(FleetStamp{e.handle_hash, e.claimed_tip});
    } else {
      stamp->tip = e.claimed_tip;
    }
    due.push_back(e);
  }
  return due;
}

void era_follow_ups(AppState& app, StatusCall& call) {
  // Ceremony ownership is settled before any repair starts, so the repairs below run with the new
  // owner in place.
  if (call.sibling_presence_changed && app.reassign_ceremony_owner) app.reassign_ceremony_owner(app, "presence verdict");
  for (const EraTrigger& t : call.era_triggers) {
    // Siblings are left out, and a contact with no friendship id never equals a trigger's id. A
    // trigger that matches no contact is skipped.
    const auto contact = std::ranges::find_if(app.contacts, [&](const types::Contact& c) {
      return !c.sibling && c.friendship_id == t.chains_id;
    });
    if (contact == app.contacts.end() || !app.follow_up_seams.run_era_repair) continue;
    app.follow_up_seams.run_era_repair(app, static_cast<std::size_t>(contact - app.contacts.begin()), t.trigger);
  }
}

void fleet_refetch_follow_up(AppState& app, StatusCall& call) {
  if (call.fleet_refetch.empty()) return;
  std::vector<sync::Key32> hashes;
  for (const FleetRefetch& e : refetch_due(call.fleet_refetch, app.fleet_stamps)) hashes.push_back(e.handle_hash);
  sync::spawn_contact_fleet_refresh(app, std::move(hashes));
}

void consent_follow_ups(AppState& app, StatusCall& call) {
  send_consent_knocks(app, call.consent_knocks);
  if (call.fleet_push_wanted) sync::spawn_fleet_push(app);
}

void parked_follow_ups(AppState& app, StatusCall& call) {
  for_listed(app, call.parked_path_up, [&](std::size_t i) {
    types::Contact& c = app.contacts[i];
    info("CLUTCH: {} direct path came up while the ceremony is parked \u2014 re-firing our offer on it",
         {LogValue::of_text(ceremony_label(c))});
    // Cleared before the resend, so resend_clutch_offer finds a ceremony that is no longer parked.
    c.ceremony_parked = false;
    resend_clutch_offer(app, i);
  });
}

void decap_follow_ups(AppState& app, StatusCall& call) {
  for (KemDecap& d : call.kem_decaps) {
    if (app.clutch_starters.kem_decap) app.clutch_starters.kem_decap(app, d.contact_id, std::move(d.response), d.ours);
    // Our key pairs are wiped whether or not a starter was set. A starter that needs them after it
    // returns must have taken its own copy by then.
    types::zeroize_clutch_keypairs(d.ours);
  }
}

void completion_follow_ups(AppState& app, StatusCall& call) {
  for_listed(app, call.ceremony_completions, [&](std::size_t i) {
    if (app.clutch_starters.completion) app.clutch_starters.completion(app, i);
  });
  if (!call.ceremony_completions.empty()) call.changed = true;
  // The address work does not depend on the completions above; it runs even when that list is
  // empty.
  if (!call.own_address_changed) return;
  if (app.follow_up_seams.reflexive_reseed) app.follow_up_seams.reflexive_reseed(app);
  spawn_portmap_probe(app);
}

void lan_ping_follow_ups(AppState& app, StatusCall& call) {
  for_listed(app, call.lan_pings, [&](std::size_t i) {
    if (app.spawners.ping_contact_now) app.spawners.ping_contact_now(app, i);
  });
}

void chain_probe_follow_ups(AppState& app, StatusCall& call) {
  for_listed(app, call.chain_probes, [&](std::size_t i) { send_chain_probe(app, i); });
}

void chain_reset_follow_ups(AppState& app, StatusCall& call) {
  // Chains derived since the last pass first: a nonce queued below is checked against them.
  if (sync::take_chain_reset_results(app)) call.changed = true;
  for (const ChainReset& r : call.chain_resets) {
    // A reset whose contact is gone, or that finds no function set, is skipped, yet the call still
    // counts as changed because the list was not empty.
    if (r.contact_index < app.contacts.size() && app.follow_up_seams.apply_chain_reset) {
      app.follow_up_seams.apply_chain_reset(app, static_cast<std::size_t>(r.contact_index), r.nonce, r.flag);
    }
  }
  if (!call.chain_resets.empty()) call.changed = true;
}

}  // namespace qorvat::app
