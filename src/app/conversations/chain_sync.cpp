/*
 * Takes chain state pushed by a sibling device into this device's friendships and carries the
 * result on to contacts, lanes and storage. apply_chain_sync checks the sender, then goes one of
 * three ways: adopt an unknown friendship whole, settle which era wins when both sides hold
 * different lane roots, or merge in the remaining cases. The Outcome steers what follows: the
 * era-pull and roster steps run even after a refused era, while wiring, lane bookkeeping,
 * persisting and contact completion need a real change. Adoption moves the incoming chains away,
 * so whatever later steps need is copied first.
 */
#include "qorvat/app/conversations/logged_id.hpp"
#include "qorvat/app/conversations/chain_sync.hpp"

#include <algorithm>
#include <limits>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/chain_upkeep.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/app/conversations/fold_trust.hpp"
#include "qorvat/app/eras/era_repair.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/network_events/handlers/history_arms.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;
using types::FriendshipChains;
using types::Id32;

// How the entry ended for the later steps.
struct Outcome {
  bool reached = false;  // adopted, merged or refused on the era: the era-pull and roster steps run
  // Our chains changed, so the contact, the lanes and the store must follow. A merge that brought
  // nothing new leaves this false.
  bool accepted = false;
  // Set when an era we held was replaced by the sibling's. A first adoption leaves it false, as
  // there was no era here to move from.
  bool era_moved = false;
};

// Being listed is not enough: a contact that holds this very friendship lifts the refusal. One
// listed participant suffices, whatever the number of others.
bool booted(const AppState& app, const FriendshipChains& incoming) {
  const bool listed = std::ranges::any_of(incoming.participants, [&](const Id32& p) {
    return std::ranges::any_of(app.booted_contacts, [&](const storage::BootedRow& b) { return b.pid == p; });
  });
  return listed && !contact_of_friendship(app.contacts, incoming.friendship_id);
}

types::FriendshipChains* local_chains(AppState& app, const Id32& fid) { return chains_of_friendship(app, fid); }

void save_contact_if_open(AppState& app, std::size_t index) {
  // With no storage open, the change lives in memory alone.
  if (app.storage) (void)storage::save_contact(app.contacts[index], *app.storage);
}

// A round is open with the contact: a slot in use, a key generation or
// another ceremony step running, or a heavy re-key armed.
bool round_open(const types::Contact& c) {
  const types::CeremonyRound& r = c.round;
  return !r.slots.empty() || c.keygen_in_flight || r.encap_in_flight || r.decap_in_flight || r.completion_running ||
         c.era_prior.has_value();
}

// Expects both sides to have a lane root and the two to differ; the caller checks this.
Outcome supersede_or_refuse(AppState& app, FriendshipChains& ours, const FriendshipChains& theirs,
                            const sync::ChainSyncResult& entry) {
  const Id32& fid = theirs.friendship_id;
  if (!incoming_era_wins(ours, theirs, shared_time_now(app))) {
    logging::info("CHAIN-SYNC: era REFUSED for fid {} \u2014 ours genesis {} vs incoming {} from {} (elder era "
                  "kept; if this repeats forever, two live eras exist)",
                  {logged_id(fid), LogValue::of_signed(ours.genesis_osc), LogValue::of_signed(theirs.genesis_osc),
                   logged_id(entry.device)});
    // A refusal still counts as reached, so a roster sent with the losing era is handed on all the
    // same.
    return Outcome{true, false, false};
  }
  // Our era is retired (kept for its stragglers) rather than thrown away,
  // and what the sibling's copy does not carry (lanes it did not push, a
  // group's key sets) stays.
  types::adopt_chains(ours, theirs, app.clock());
  // Cleared after the adoption, so no pending rows remain, whichever side's adopt_chains keeps.
  // The first adoption drops them too.
  ours.pending_rows.clear();
  logging::info("CHAIN-SYNC: superseded chain era for fid {} \u2014 re-keyed root adopted wholesale", {logged_id(fid)});
  // The push has delivered what the open pull for this conversation asked for, so its entry goes.
  const auto pull = std::ranges::find(app.era_pulls_in_flight, entry.token, &sync::EraPullInFlight::token);
  if (pull != app.era_pulls_in_flight.end()) {
    app.era_pulls_in_flight.erase(pull);
    logging::info("ERA: era_pull answered \u2014 a sibling's push moved our era");
  }
  return Outcome{true, true, true};
}

// Records how far the lanes of others have come. With labels A, B, C at positions 4, 7, 2 and B as
// our own, it stores A = 4 and C = 2. Right after a first adoption our_label is unset, so all
// lanes are recorded.
void update_lane_bookkeeping(AppState& app, const FriendshipChains& chains) {
  // Labels and positions are parallel lists; the shorter one bounds the loop, so a length mismatch
  // cannot read past either.
  const std::size_t n = std::min(chains.lane_labels.size(), chains.positions.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (chains.our_label && *chains.our_label == chains.lane_labels[i]) continue;
    app.chain_sync_lanes[sync::LaneKey{chains.friendship_id, chains.lane_labels[i]}] = chains.positions[i];
  }
}

void wire_friend(AppState& app, const FriendshipChains& chains) {
  if (app.services->device_keys() == nullptr) return;
  const std::optional<Id32> peer = peer_participant(app, chains);
  if (!peer) return;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    types::Contact& c = app.contacts[i];
    if (c.sibling || c.identity_key != *peer) continue;
    // A contact that already has a friendship keeps it, even if it is a different one. The
    // ceremony state is not touched here; complete_contact decides that later.
    if (c.friendship_id) return;
    c.friendship_id = chains.friendship_id;
    logging::info("CHAIN-SYNC: wired {} to its replicated chains \u2014 this device transmits on its own lane now",
                  {logged_id(c.id)});
    save_contact_if_open(app, i);
    return;
  }
}

// The friend contact of the conversation moves to complete, or its open round stays.
void complete_contact(AppState& app, const Id32& token, const Id32& fid, bool era_moved) {
  const std::optional<std::size_t> found = find_contact_by_conversation_id(app, token);
  if (!found) {
    logging::info("CHAIN-SYNC: adopted chain state for a conversation with no matching contact yet (roster lag) "
                  "\u2014 chain parked under its fid");
    app.needs_redraw = true;
    return;
  }
  types::Contact& c = app.contacts[*found];
  // A round that is still open matters only while the contact is not complete. If the era stood
  // still, the round is left to finish and the state stays as it is; if the era moved, the round
  // would re-key something already re-keyed.
  if (c.clutch_state != types::ClutchState::Complete && round_open(c)) {
    if (!era_moved) {
      c.friendship_id = fid;
      logging::info("CHAIN-SYNC: caught up chain for {} \u2014 a re-key round is open here and the era did not move; "
                    "the round stays Pending so its completion lands",
                    {logged_id(c.id)});
      return;
    }
    logging::info("CHAIN-SYNC: the fleet finished the re-key for {} (era moved by a sibling's push) \u2014 our open "
                  "round is redundant, discarded",
                  {logged_id(c.id)});
    // The reset comes before the block below, which then marks the contact complete on the new
    // era.
    types::reset_ceremony_state(c);
  }
  // Both parts are needed: wire_friend may just have set the friendship on a contact whose
  // ceremony is not complete, and that one must still be completed and saved.
  if (c.friendship_id == fid && c.clutch_state == types::ClutchState::Complete) {
    logging::info("CHAIN-SYNC: caught up chain for {} (sibling was ahead)", {logged_id(c.id)});
  } else {
    c.friendship_id = fid;
    c.clutch_state = types::ClutchState::Complete;
    save_contact_if_open(app, *found);
    logging::info("CHAIN-SYNC: adopted chain for {} \u2014 this device can now transmit directly", {logged_id(c.id)});
  }
  app.needs_redraw = true;
}

}  // namespace

// Within one lineage the higher era index wins, whatever the genesis times: index 4 beats 3.
// Otherwise the later genesis wins, and at equal genesis the greater lane root. Swapping the sides
// flips the answer, so two siblings settle on the same era instead of trading theirs. With equal
// or absent roots at the last step, ours stays.
bool incoming_era_wins(const FriendshipChains& ours, const FriendshipChains& theirs, std::int64_t now) {
  bool wins = false;
  if (ours.era_lineage == theirs.era_lineage && ours.era_index != theirs.era_index) {
    wins = theirs.era_index > ours.era_index;
  } else if (ours.genesis_osc != theirs.genesis_osc) {
    wins = theirs.genesis_osc > ours.genesis_osc;
  } else if (ours.lane_root && theirs.lane_root) {
    const auto a = ours.lane_root->span();
    const auto b = theirs.lane_root->span();
    wins = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }
  if (!wins) return false;
  std::int64_t latest = 0;
  // A sum past the 64-bit range is clamped to the maximum instead of overflowing, which would be
  // undefined for signed values.
  if (__builtin_add_overflow(now, kEraGenesisAheadTicks, &latest)) latest = std::numeric_limits<std::int64_t>::max();
  // A winner must not begin later than now plus the allowance. Otherwise an era from a clock
  // running far ahead would beat eras of other lineages until real time caught up. A genesis
  // exactly at the limit passes.
  return latest >= theirs.genesis_osc;
}

SiblingMerge merge_sibling_chains(FriendshipChains& ours, const FriendshipChains& theirs, network::TimeBase& time_base,
                                  base::Clock& clock) {
  SiblingMerge out;
  // The sibling already runs on the root we hold as pending, so we rotate to it ourselves. This
  // comes before the next check, which compares against the era index the rotation leaves.
  if (theirs.lane_root && ours.pending && ours.pending->root == *theirs.lane_root) {
    (void)types::rotate_era(ours, time_base, clock);
    out.changed = true;
  }
  // Takes the sibling's pending era if it lies beyond our current one and beyond our own pending
  // one. At index 4 with 5 pending, a 5 is ignored and a 6 replaces ours.
  if (theirs.pending && theirs.pending->index > ours.era_index &&
      (!ours.pending || ours.pending->index < theirs.pending->index)) {
    ours.pending = theirs.pending;
    out.changed = true;
  }
  if (!ours.lane_root && theirs.lane_root) {
    ours.lane_root = theirs.lane_root;
    // The history key is filled in along with a missing root; one we already hold is not
    // overwritten.
    if (!ours.history_key && theirs.history_key) ours.history_key = theirs.history_key;
    out.changed = true;
  }
  if (types::merge_sibling_lanes(ours, theirs)) out.changed = true;
  // A copy that brings nothing new returns here, so the chains are not marked changed and no lanes
  // are pruned.
  if (!out.changed) return out;
  types::mark_changed(ours, clock);
  // Pruning follows the merge because the sibling's copy may bring back lanes that were already
  // dropped here.
  out.pruned = types::drop_dataless_lanes(ours, clock);
  return out;
}

void apply_chain_sync(AppState& app, sync::ChainSyncResult entry) {
  if (!fold_trusted(app, entry.device)) {
    logging::info("CHAIN-SYNC: opened frame's sender lost fold trust mid-flight \u2014 dropped");
    return;
  }
  FriendshipChains& incoming = entry.chains;
  // Copied, not referenced: the adoption below moves incoming away, and the id and the roster are
  // still needed after that.
  const Id32 fid = incoming.friendship_id;
  const base::Bytes roster = incoming.group ? incoming.molecule_roster : base::Bytes{};
  logging::log_record(logging::Level::debug, "CHAIN-SYNC: frame from {} for fid {} (incoming genesis {})",
                      {logged_id(entry.device), logged_id(fid), LogValue::of_signed(incoming.genesis_osc)});

  Outcome outcome;
  FriendshipChains* ours = local_chains(app, fid);
  if (ours == nullptr) {
    if (booted(app, incoming)) {
      logging::info("BOOT: chain-sync for booted friendship {} refused", {logged_id(fid)});
      return;
    }
    incoming.pending_rows.clear();
    incoming.our_label.reset();  // the sibling's own lane is its own; ours opens here
    app.friendships.emplace_back(fid, std::move(incoming));
    // The pointer is taken after the insertion and points at the stored chains, not at the
    // moved-from entry.
    ours = &app.friendships.back().second;
    outcome = Outcome{true, true, false};
  } else if (ours->lane_root && incoming.lane_root && *ours->lane_root != *incoming.lane_root) {
    outcome = supersede_or_refuse(app, *ours, incoming, entry);
  } else {
    const SiblingMerge merged = merge_sibling_chains(*ours, incoming, network::process_time_base(), app.clock());
    if (merged.pruned > 0) {
      logging::info("LANE: pruned {} retired lane(s) after sibling merge (graveyard re-import blocked)",
                    {LogValue::of_unsigned(merged.pruned)});
    }
    outcome = Outcome{true, merged.changed, false};
  }

  if (outcome.reached && !outcome.era_moved &&
      std::ranges::find(app.era_pulls_in_flight, entry.token, &sync::EraPullInFlight::token) !=
          app.era_pulls_in_flight.end()) {
    era::on_era_pull_all_missed(app, entry.token, entry.device);
  }
  if (outcome.reached && !roster.empty()) take_sibling_roster(app, fid, roster);
  if (!outcome.accepted) return;

  // Looked up again because the era-pull and roster steps are given the whole application state,
  // and the earlier pointer is not trusted to outlive them.
  ours = local_chains(app, fid);
  if (ours == nullptr) return;
  wire_friend(app, *ours);
  update_lane_bookkeeping(app, *ours);
  persist_chains(app, *ours, {});
  // Comes after persist_chains, so a contact is marked complete and saved once its chains have
  // been handed to the store. The token belongs to the entry itself and is untouched by the move
  // of its chains.
  complete_contact(app, entry.token, fid, outcome.era_moved);
}

}  // namespace qorvat::app
