/*
 * Carries out what follows in a group once members have stopped standing. A caller takes
 * standing_in_held() before it changes the held records and hands that list to
 * after_molecule_departures() afterwards, which compares it with the records as they are now. If
 * someone is gone, our rows that waited for that member's devices are released first, and then the
 * one member who owns the era mints the next.
 */
#include "qorvat/app/groups/departures.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/member_acks.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/group_acks.hpp"

namespace qorvat::app {
namespace {

using groups::Id32;
using logging::LogValue;

// The devices the held records name for the standing members (member record
// signers and bundle devices), ascending.
std::vector<Id32> standing_devices(const groups::RosterRecords& records, const std::vector<Id32>& standing) {
  // A device can sign the member record and also hold a bundle, so duplicates are expected;
  // sorting first matters because unique() drops only neighbouring equals.
  std::vector<Id32> out;
  for (const Id32& p : standing) {
    if (const auto m = records.members.find(p); m != records.members.end()) out.push_back(m->second.m_signer);
  }
  for (const groups::BundleRecord* b : groups::standing_member_bundles(records)) out.push_back(b->b_device);
  std::ranges::sort(out);
  out.erase(std::ranges::unique(out).begin(), out.end());
  return out;
}

// Our rows of the group that every remaining device has acknowledged are
// delivered. When our leave is among them, the group ends here as it does on
// the last acknowledgement of the leave.
void release_departed_rows(AppState& app, const Id32& g, const groups::RosterRecords& records, const std::vector<Id32>& after) {
  types::FriendshipChains* chains = chains_of_friendship(app, g);
  if (chains == nullptr) return;
  // Collected before the release below, while the leave rows are still among the pending ones.
  std::vector<std::int64_t> our_leaves;
  for (const types::PendingRow& row : chains->pending_rows) {
    if (is_our_pending_leave(app, g, row.orven_time)) our_leaves.push_back(row.orven_time);
  }
  const std::vector<Id32> devices = standing_devices(records, after);
  const std::vector<std::int64_t> times = groups::release_acknowledged_rows(*chains, devices, app.clock());
  if (times.empty()) return;
  if (const auto conv = std::ranges::find(app.conversations, g, &conversation::Conversation::token);
      conv != app.conversations.end()) {
    for (conversation::MessageRow& row : conv->rows) {
      // Rows are matched by timestamp, so the outgoing check keeps an incoming row with the same
      // time from being marked.
      if (row.is_outgoing && std::ranges::find(times, row.timestamp) != times.end()) row.delivered = true;
    }
    persist_conversation_by_token(app, g);
  }
  if (std::ranges::any_of(our_leaves, [&](std::int64_t at) { return std::ranges::find(times, at) != times.end(); })) {
    logging::info("MOLECULE: leave of {} held by every member still standing \u2014 root zeroized", {hex4(g)});
    delete_molecule_chains(app, g);
  }
}

}  // namespace

// An unknown group gives an empty list, from which no departure can follow later.
std::vector<Id32> standing_in_held(const AppState& app, const Id32& group) {
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), group);
  return roster == nullptr ? std::vector<Id32>{} : groups::chain_ids_matching(roster->records);
}

// Newly standing members do not count: before {A, B, C} and after {A, C, D} give B as departed.
// The binary search relies on the current list being in ascending order.
void after_molecule_departures(AppState& app, const Id32& g, const std::vector<Id32>& before) {
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g);
  if (roster == nullptr) return;
  const std::vector<Id32> after = groups::chain_ids_matching(roster->records);
  std::vector<Id32> departed;
  for (const Id32& p : before) {
    if (!std::ranges::binary_search(after, p)) departed.push_back(p);
  }
  if (departed.empty()) return;
  release_departed_rows(app, g, roster->records, after);
  const std::optional<Id32> owner = era_owner(roster->records);
  // Without the first test, a missing owner and a missing own party id would compare equal as two
  // empty optionals, and this device would mint.
  const bool ours = owner && owner == types::party_id(app.identity, false);
  for (const Id32& p : departed) {
    if (ours) {
      logging::info("MOLECULE: {} left {} \u2014 {} standing remain; minting the next era",
                    {hex4(p), hex4(g), LogValue::of_unsigned(after.size())});
    } else {
      logging::info("MOLECULE: {} left {} \u2014 {} standing remain; the era owner {} mints the next era",
                    {hex4(p), hex4(g), LogValue::of_unsigned(after.size()),
                     owner ? hex4(*owner) : LogValue::of_text("(none)")});
    }
  }
  // One member mints, so every member cuts over to the same era.
  if (ours) mint_molecule_era(app, g);
}

}  // namespace qorvat::app
