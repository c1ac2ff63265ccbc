/*
 * Applies fetched fleet reports to friends, group members and our own device list.
 * take_fold_reports drains the report channels into one batch; apply_fold_reports then ends the
 * waits those reports answer, applies them in order and finishes with close_pass. Our own identity
 * goes to apply_own_fold, a friend's to fold_friend, and other identities to fold_group_peer.
 * FoldPass collects what changed along the way, so the saving of friends waits until the whole
 * batch is in.
 */
#include "qorvat/app/protocol/fleet_folds.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/groups/member_catch_up.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/protocol/own_fleet_fold.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/reach/member_tokens.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;

LogValue fold_hex8(const FoldKey& key) { return LogValue::of_text(base::to_hex(base::ByteView(key).first(4))); }

bool fold_lists(const std::vector<FoldKey>& keys, const FoldKey& key) {
  return std::ranges::find(keys, key) != keys.end();
}

// Ids rather than positions, since an own fold later in the batch may add or erase contacts before
// close_pass saves them.
void mark_folded(FoldPass& pass, const types::Contact& c) { pass.folded.insert(c.id); }

// Whether this device re-arms a running ceremony offer after the friend's
// fleet grew: not when another live device of ours owns the ceremony.
bool we_rearm(const types::Contact& c, const std::optional<FoldKey>& this_device,
              const std::vector<types::SiblingDevice>& siblings) {
  if (c.sibling || !c.ceremony_owner || c.ceremony_owner == this_device) return true;
  if (c.owner_woven) return false;
  const auto owner = std::ranges::find(siblings, *c.ceremony_owner, &types::SiblingDevice::device_key);
  if (owner == siblings.end()) return true;
  // An owner that is not online gives the ceremony up only if presence_heard is set; with both
  // flags false it keeps it.
  return !owner->online && owner->presence_heard;
}

struct FoldContext {
  std::optional<FoldKey> our_key;  // our handle proof: names our own fleet
  // The first friend (no sibling) of each handle proof, by position; made on
  // first need and dropped when our own fold changed the contact list.
  std::optional<std::unordered_map<FoldKey, std::size_t, types::Id32Hash>> friends;
};

std::optional<std::size_t> fold_friend_at(const AppState& app, FoldContext& ctx, const FoldKey& identity) {
  if (!ctx.friends) {
    auto& index = ctx.friends.emplace();
    index.reserve(app.contacts.size());
    for (std::size_t i = 0; i < app.contacts.size(); ++i) {
      // emplace keeps an entry that is already there: with friends at 2 and 5 sharing one identity
      // hash, the lookup gives 2.
      if (!app.contacts[i].sibling) index.emplace(app.contacts[i].identity_hash, i);
    }
  }
  const auto at = ctx.friends->find(identity);
  if (at == ctx.friends->end()) return std::nullopt;
  return at->second;
}

}  // namespace

// A refresh counts while younger than kFoldWait. One that never reports stays in the list but
// stops counting, so it cannot hold back for ever the group sends that ask here.
bool fold_awaited(const AppState& app, const FoldKey& identity, base::Clock::Monotonic now) {
  return std::ranges::any_of(app.folds_in_flight, [&](const std::pair<FoldKey, base::Clock::Monotonic>& f) {
    return f.first == identity && now - f.second < kFoldWait;
  });
}

namespace {

// Each report ends one refresh awaiting its identity, the oldest first.
void end_folds_in_flight(AppState& app, const std::vector<FoldReport>& reports) {
  auto& in_flight = app.folds_in_flight;
  if (in_flight.empty()) return;
  std::unordered_map<FoldKey, std::size_t, types::Id32Hash> reported;
  for (const FoldReport& r : reports) ++reported[r.identity];
  // With A, B, A in flight and reports for A, A and C, the counts are A 2 and C 1: both A entries
  // go, B stays, C matches nothing.
  std::erase_if(in_flight, [&](const std::pair<FoldKey, base::Clock::Monotonic>& f) {
    const auto at = reported.find(f.first);
    if (at == reported.end() || at->second == 0) return false;
    --at->second;
    return true;
  });
}

void apply_one(AppState& app, const FoldReport& report, FoldContext& ctx, FoldPass& pass) {
  if (report.tip < 0) return;
  if (ctx.our_key && report.identity == *ctx.our_key) {
    apply_own_fold(app, report, pass);
    ctx.friends.reset();  // siblings came or went
    return;
  }
  const std::optional<std::size_t> contact = fold_friend_at(app, ctx, report.identity);
  if (!contact) {
    // The call stands left of the or: turned round, one changed peer would keep later peers in the
    // batch from being folded.
    pass.peers_changed = fold_group_peer(app, report) || pass.peers_changed;
    return;
  }
  fold_friend(app, *contact, report, pass);
}

// A contact change takes the full table rebuild and a redraw; a peer change alone derives the
// member tokens and asks for no redraw.
void close_pass(AppState& app, FoldPass& pass) {
  if (pass.changed) {
    rebuild_sibling_device_table(app);
    pass.redraw = true;
  } else if (pass.peers_changed) {
    // A member's folded devices changed: the receivers take its frames by them.
    sync::derive_member_device_tokens(app);
  }
  // A friend's or a member's devices changed: records that waited on them may hold now.
  if (pass.changed || pass.peers_changed) recheck_waiting_molecule_records(app);
  // A member owed rows no route reached may be reachable now.
  if (pass.peers_changed) catch_up_folded_members(app);
  if (pass.folded.empty() || !app.storage) return;
  // Goes by the contacts as they are now, so an id whose contact has since gone is passed over.
  for (const types::Contact& c : app.contacts) {
    if (!pass.folded.contains(c.id)) continue;
    if (auto saved = app::era::save_contact_now(app, c); !saved) {
      info("FLEET: persist folded set failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
    }
  }
}

}  // namespace

// Checks in order: chain present, same genesis, tip not stale, something new. A check that fails
// returns with the adopted members as they were. The index must be a valid position in
// app.contacts.
void fold_friend(AppState& app, std::size_t index, const FoldReport& report, FoldPass& pass) {
  types::Contact& c = app.contacts[index];
  const LogValue who = fold_hex8(report.identity);
  if (!report.present) {
    // A missing chain ends an identity only if it was folded here before; for a friend never
    // folded, nothing changes. The flag keeps repeated reports from logging and saving again.
    if (c.fleet_folded_once && !c.identity_ended) {
      info("FLEET: {}'s chain is GONE \u2014 identity ended by its owner; freezing the contact", {who});
      c.identity_ended = true;
      mark_folded(pass, c);
      pass.changed = true;
    }
    return;
  }
  const FoldKey unpinned{};
  if (c.pin_genesis != unpinned && c.pin_genesis != report.genesis) {
    if (!c.identity_superseded) {
      info("FLEET: {}'s chain has a DIFFERENT genesis \u2014 the name was re-claimed by someone else; refusing the "
           "fold, rendering a stranger",
           {who});
      c.identity_superseded = true;
      mark_folded(pass, c);
      pass.changed = true;
    }
    // Outside the guard: the mark is set once, but each further report with the other genesis
    // queues another ask.
    app.succession_queue.push_back(SuccessionAsk{report.identity, c.pin_genesis});
    return;
  }
  if (c.identity_ended) {
    info("FLEET: {}'s chain is back (same genesis) \u2014 un-ending", {who});
    c.identity_ended = false;
    pass.changed = true;
  }
  // With 50 adopted, tip 49 is ignored while 50 goes on, as an equal tip may still carry another
  // list.
  if (c.fleet_folded_once && report.tip < c.fleet_members_ts) {
    info("FLEET: ignoring stale fold for {} (tip {} < adopted {})",
         {who, LogValue::of_signed(report.tip), LogValue::of_signed(c.fleet_members_ts)});
    return;
  }
  // The comparisons below need the old list, so they come before it is overwritten. With A, B
  // adopted and A, C reported, B makes it revoked and C makes it grew. On a first fold nothing
  // counts as revoked and any member counts as growth.
  const bool first = !c.fleet_folded_once;
  const bool revoked = !first && std::ranges::any_of(c.fleet_members, [&](const FoldKey& k) {
    return !fold_lists(report.members, k);
  });
  const bool grew = std::ranges::any_of(report.members, [&](const FoldKey& k) {
    return first || !fold_lists(c.fleet_members, k);
  });
  // Order counts here: A, B against B, A is a changed list, though neither revoked nor grown.
  const bool same_list = c.fleet_members == report.members;
  if (!first && same_list && report.tip == c.fleet_members_ts) return;

  c.fleet_members = report.members;
  c.fleet_members_ts = report.tip;
  c.fleet_folded_once = true;
  if (c.pin_genesis == unpinned) c.pin_genesis = report.genesis;
  mark_folded(pass, c);
  // A newer tip with the same list is saved, but needs no rebuild or redraw.
  if (first || !same_list) pass.changed = true;

  if (revoked) {
    info("FLEET: device revoked from {}'s fleet \u2014 dropping it from the answerable set", {who});
    std::erase_if(c.devices, [&](const types::ContactDevice& d) { return !fold_lists(report.members, d.device_key); });
  }
  if (grew && c.clutch_state != types::ClutchState::Complete) {
    std::optional<FoldKey> this_device;
    if (const zemk::DeviceSigner* keys = app.services->device_keys()) this_device = keys->ed25519_public_key();
    if (we_rearm(c, this_device, types::fleet_sibling_devices(app.contacts))) {
      c.round.offer_sent = false;
      info("CLUTCH: {} fleet grew mid-ceremony \u2014 re-arming offer to reach the folded device", {who});
    } else {
      info("CLUTCH: {} fleet grew but ceremony is parked \u2014 owner re-arms, not us", {who});
    }
  }
}

// Returns whether a redraw is needed, not whether a report was applied.
bool apply_fold_reports(AppState& app, const std::vector<FoldReport>& reports) {
  if (reports.empty()) return false;
  FoldContext ctx;
  ctx.our_key = identity_handle_proof(app);
  FoldPass pass;
  end_folds_in_flight(app, reports);
  for (const FoldReport& report : reports) apply_one(app, report, ctx, pass);
  close_pass(app, pass);
  return pass.redraw;
}

bool take_fold_reports(AppState& app) {
  std::vector<FoldReport> reports;
  const auto take = [&reports](base::Receiver<sync::FleetTaskReport>& fleet) {
    while (auto report = fleet.try_recv()) reports.push_back(std::get<sync::ContactFleetRefreshed>(std::move(*report)));
  };
  if (app.fleet_refresh_rx) take(*app.fleet_refresh_rx);
  if (app.worker_channels) {
    take(app.worker_channels->service_tasks.rx);
    take(app.worker_channels->service_tasks_2.rx);
  }
  return apply_fold_reports(app, reports);
}

}  // namespace qorvat::app
