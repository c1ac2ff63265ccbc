/*
 * Decides which devices may speak for which party in a group, and merges roster records on that
 * basis. roster_device_trust gathers the lookups over our own identity, contacts and folded
 * fleets, and the record checks call back into it. A merge or recheck that changes a roster goes
 * through after_change, which syncs the participants and stores the result, and departures are
 * then worked out from the standing members noted beforehand. fold_group_peer keeps
 * app.folded_peers current, which is where the devices of members who are not friends come from.
 */
#include "qorvat/app/groups/roster_trust.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/departures.hpp"
#include "qorvat/app/groups/group_ops.hpp"
#include "qorvat/app/app_state.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::app {
namespace {

using groups::Id32;
using logging::LogValue;

LogValue roster_id8(const Id32& id) { return LogValue::of_text(base::to_hex(base::ByteView(id).first(4))); }

std::optional<Id32> own_device(const AppState& app) {
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) return keys->ed25519_public_key();
  return std::nullopt;
}

// The devices a friend's contact holds now, as contact_holds_device decides.
void add_contact_devices(const types::Contact& c, std::vector<Id32>& out) {
  // A copy, so that the contact's own key can be added as a candidate without touching the
  // contact. A key that is also in the fleet list still comes out once.
  std::vector<Id32> candidates = c.fleet_members;
  if (c.pubkey) candidates.push_back(*c.pubkey);
  for (const Id32& d : candidates) {
    if (contact_holds_device(c, d) && std::ranges::find(out, d) == out.end()) out.push_back(d);
  }
}

// For our own party this gives the present device and the siblings that are not locked out, and no
// friend contact is looked at. A party that is neither us nor a friend gives an empty list.
std::vector<Id32> party_devices(AppState& app, const Id32& party) {
  std::vector<Id32> out;
  if (const auto own = types::party_id(app.identity, false); own && *own == party) {
    if (const auto device = own_device(app)) out.push_back(*device);
    for (const types::Contact& c : app.contacts) {
      if (c.sibling && !c.locked_out && c.pubkey) out.push_back(*c.pubkey);
    }
    return out;
  }
  for (const types::Contact& c : app.contacts) {
    if (!c.sibling && c.identity_key == party) add_contact_devices(c, out);
  }
  return out;
}

// The reverse of party_devices: a device of ours or of a sibling maps to our party, a friend's
// device to the friend's identity key.
std::optional<Id32> device_owner(AppState& app, const Id32& device) {
  const auto own = types::party_id(app.identity, false);
  if (own && own_device(app) == device) return own;
  for (const types::Contact& c : app.contacts) {
    if (!contact_holds_device(c, device)) continue;
    if (!c.sibling) return c.identity_key;
    // A locked-out sibling does not end the search; the loop goes on, and with no other holder the
    // device has no owner.
    if (!c.locked_out && own) return own;
  }
  return std::nullopt;
}

// Gives a position rather than a pointer because app.molecules can grow, which may move the
// rosters but leaves their positions as they were.
std::optional<std::size_t> roster_index(const AppState& app, const Id32& group) {
  const auto at = std::ranges::find(app.molecules, group, &groups::MoleculeRoster::molecule_id);
  if (at == app.molecules.end()) return std::nullopt;
  return static_cast<std::size_t>(at - app.molecules.begin());
}

std::int64_t time_base_ticks() { return network::process_time_base().now_ticks(); }

void after_change(AppState& app, const Id32& group) {
  (void)sync_molecule_participants(app, group);
  write_molecule_index(app, group);
}

}  // namespace

// The callbacks look things up when called, not when built, so they see the state of that moment.
// They hold app by reference and must not outlive it, while the group is copied in.
groups::DeviceTrust roster_device_trust(AppState& app, const Id32& group) {
  return groups::DeviceTrust{
      [&app](const Id32& party) { return party_devices(app, party); },
      [&app](const Id32& device) { return device_owner(app, device); },
      [&app, group](const Id32& party) -> std::vector<Id32> {
        const auto at = roster_index(app, group);
        if (!at) return {};
        const auto& members = app.molecules[*at].records.members;
        const auto member = members.find(party);
        if (member == members.end()) return {};
        // A fold counts only if it was made for the proof the member's record now names. After
        // that proof changes, the old fold gives no devices until a new one comes in.
        const auto peer = std::ranges::find_if(app.folded_peers, [&](const FoldedPeer& p) {
          return p.member_id == party && p.identity == member->second.m_proof;
        });
        return peer == app.folded_peers.end() ? std::vector<Id32>{} : peer->members;
      },
      [&app](const Id32& proof) {
        if (app.fleet_refresh) app.fleet_refresh({proof});
      },
  };
}

bool standing_member(const AppState& app, const Id32& group, const Id32& party) {
  const auto at = roster_index(app, group);
  return at && groups::is_standing(app.molecules[*at].records, party);
}

std::optional<Id32> standing_member_of_device(AppState& app, const Id32& group, const Id32& device) {
  const auto at = roster_index(app, group);
  if (!at) return std::nullopt;
  const groups::DeviceTrust trust = roster_device_trust(app, group);
  const groups::RosterRecords& records = app.molecules[*at].records;
  // The first standing member for whom the device is trusted wins. An unknown group or an
  // untrusted device gives no member.
  for (const Id32& party : groups::chain_ids_matching(records)) {
    if (groups::device_trusted(records, trust, party, device)) return party;
  }
  return std::nullopt;
}

std::vector<Id32> standing_members_not_friends(AppState& app, const groups::RosterRecords& records) {
  const std::optional<Id32> ours = types::party_id(app.identity, false);
  std::vector<Id32> out;
  for (const Id32& party : groups::chain_ids_matching(records)) {
    // If our own party id is not known, this matches nobody and the list is filtered by friends
    // alone.
    if (party == ours) continue;
    // Siblings do not count as friends here. Friends are left out because their devices come from
    // the contact, not from a fold.
    if (std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return !c.sibling && c.identity_key == party; })) {
      continue;
    }
    out.push_back(party);
  }
  return out;
}

// The pointer goes into app.folded_peers, so use it before anything calls fold_group_peer, which
// may add an entry and move the others.
const FoldedPeer* folded_member_of_device(AppState& app, const Id32& group, const Id32& device) {
  const auto at = roster_index(app, group);
  if (!at) return nullptr;
  const groups::RosterRecords& records = app.molecules[*at].records;
  const groups::DeviceTrust trust = roster_device_trust(app, group);
  for (const Id32& party : standing_members_not_friends(app, records)) {
    const auto peer = std::ranges::find(app.folded_peers, party, &FoldedPeer::member_id);
    // Being listed in the fold is not enough; the device must also pass device_trusted, which
    // brings in the proof check.
    if (peer == app.folded_peers.end() || std::ranges::find(peer->members, device) == peer->members.end()) continue;
    if (groups::device_trusted(records, trust, party, device)) return &*peer;
  }
  return nullptr;
}

bool merge_molecule_records(AppState& app, const Id32& group, groups::RosterRecords batch,
                            groups::BatchSource source) {
  std::optional<std::size_t> at = roster_index(app, group);
  if (!at) {
    // An unknown group gets an empty roster, so that the batch has something to be checked
    // against. The roster stays even if none of the batch is accepted.
    app.molecules.push_back(groups::MoleculeRoster{group, {}, {}});
    at = app.molecules.size() - 1;
  }
  const bool changed =
      groups::verify_molecule_records(app.molecules, *at, std::move(batch), roster_device_trust(app, group), time_base_ticks, source);
  if (changed) after_change(app, group);
  return changed;
}

bool take_molecule_records(AppState& app, const Id32& group, groups::RosterRecords batch,
                           groups::BatchSource source) {
  // Must be read before the merge, which changes the roster in place; afterwards the members who
  // left could no longer be told from those who were never there.
  const std::vector<Id32> before = standing_in_held(app, group);
  const bool changed = merge_molecule_records(app, group, std::move(batch), source);
  if (changed) after_molecule_departures(app, group, before);
  return changed;
}

void recheck_waiting_molecule_records(AppState& app) {
  // Goes by index, and copies the group id below, so that neither hangs on a reference into
  // app.molecules while the calls in the loop work on the app state.
  for (std::size_t i = 0; i < app.molecules.size(); ++i) {
    if (app.molecules[i].waiting.empty()) continue;
    const Id32 group = app.molecules[i].molecule_id;
    const std::vector<Id32> before = groups::chain_ids_matching(app.molecules[i].records);
    if (groups::recheck_waiting_records(app.molecules, i, roster_device_trust(app, group), time_base_ticks)) {
      after_change(app, group);
      after_molecule_departures(app, group, before);
    }
  }
}

// Takes in a fresh fold of a peer's fleet and returns true when the devices held for it changed or
// it was folded for the first time. A report whose identity is no member's proof in any roster is
// ignored.
bool fold_group_peer(AppState& app, const FoldReport& report) {
  std::optional<Id32> member;
  for (const groups::MoleculeRoster& roster : app.molecules) {
    const auto held = std::ranges::find_if(roster.records.members, [&](const auto& entry) {
      return entry.second.m_proof == report.identity;
    });
    if (held != roster.records.members.end()) {
      member = held->first;
      break;
    }
  }
  if (!member) return false;
  const LogValue who = roster_id8(report.identity);
  auto& peers = app.folded_peers;
  const auto entry = std::ranges::find(peers, *member, &FoldedPeer::member_id);
  if (!report.present) {
    if (entry == peers.end() || entry->members.empty()) return false;
    logging::info("MOLECULE: peer {}'s chain is GONE \u2014 withholding its devices", {who});
    // The entry stays with no devices instead of being removed. unreached_member_routes reads an
    // empty fold as withheld and a missing one as not folded yet, and catch_up_folded_members goes
    // on waiting in both cases.
    entry->members.clear();
    return true;
  }
  if (entry == peers.end()) {
    logging::info("MOLECULE: peer {} folded for the first time \u2014 {} device(s)",
                  {who, LogValue::of_unsigned(report.members.size())});
    peers.push_back(FoldedPeer{report.members, *member, report.identity, report.tip});
    return true;
  }
  // An older report must not undo a newer one: with tip 7 held, a report at 6 is dropped, while 7
  // or 8 is taken.
  if (report.tip < entry->tip) return false;
  // Compared before the overwrite. The tip and identity are updated even when the devices are the
  // same and the result is false.
  const bool differs = entry->members != report.members;
  entry->members = report.members;
  entry->tip = report.tip;
  entry->identity = report.identity;
  if (!differs) return false;
  logging::info("MOLECULE: peer {} folded \u2014 {} device(s)", {who, LogValue::of_unsigned(report.members.size())});
  return true;
}

// Writes the roster to storage and copies it to the group's chains. A failed index entry or roster
// write is logged and the rest still runs, but a roster that cannot be encoded ends the call, as
// there is then nothing to store or copy.
void write_molecule_index(AppState& app, const Id32& group) {
  if (!app.storage) return;
  yelb::DeviceVault& vault = *app.storage;
  if (auto added = groups::add_to_molecule_index(group, vault, app.clock()); !added) {
    logging::info("MOLECULE: index write failed for {}: {}",
                  {roster_id8(group), LogValue::of_text(yelb::yelb_error_fmt(added.error()))});
  }
  const auto at = roster_index(app, group);
  if (!at) return;
  auto document = groups::encode_molecule_roster(group, app.molecules[*at].records, app.clock());
  if (!document) {
    logging::info("MOLECULE: roster write failed for {}: {}", {roster_id8(group), LogValue::of_text(document.error())});
    return;
  }
  if (auto put = vault.put(yelb::record_entry_key("molecule", group), *document); !put) {
    logging::info("MOLECULE: roster write failed for {}: {}",
                  {roster_id8(group), LogValue::of_text(yelb::yelb_error_fmt(put.error()))});
  }
  types::FriendshipChains* chains = chains_of_friendship(app, group);
  if (chains == nullptr || !chains->group) return;
  // Compares the roster sections rather than the whole document, which is encoded with the current
  // clock. Equal sections leave the chains untouched.
  if (groups::same_roster_sections(chains->molecule_roster, *document)) return;
  types::set_molecule_roster(*chains, *document, app.clock());
}

}  // namespace qorvat::app
