/*
 * Finds the standing members of a group that a send could not reach because no fleet has been
 * folded for them, and sends them what they are owed once one has. The first function hands back a
 * route for each such member and notes the pair in app.members_not_reached. The second works that
 * list off, so it has nothing to do until the first has noted someone.
 */
#include "qorvat/app/groups/member_catch_up.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/retransmissions.hpp"

namespace qorvat::app {

using groups::Id32;
using logging::LogValue;

std::vector<BraidRoute> unreached_member_routes(AppState& app, const Id32& group, std::span<const Id32> reached) {
  std::vector<BraidRoute> out;
  const groups::MoleculeRoster* roster =
      groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), group);
  if (roster == nullptr) return out;
  for (const Id32& member : standing_members_not_friends(app, roster->records)) {
    if (std::ranges::find(reached, member) != reached.end()) continue;
    // A fleet that folded without devices (its chain gone) is withheld on purpose.
    if (std::ranges::find(app.folded_peers, member, &FoldedPeer::member_id) != app.folded_peers.end()) continue;
    const auto record = roster->records.members.find(member);
    if (record == roster->records.members.end()) continue;
    out.push_back(BraidRoute{.device_key = record->second.m_signer, .unreached = true});
    const MissedMember missed{group, member};
    // The route goes out on every call, but the pair is noted and logged once: two sends that miss
    // the same member give two routes and one entry.
    if (std::ranges::find(app.members_not_reached, missed) != app.members_not_reached.end()) continue;
    logging::info("MOLECULE: member {} of {} has no folded fleet yet \u2014 our rows stay owed to its device",
                  {hex4(member), hex4(group)});
    app.members_not_reached.push_back(missed);
  }
  return out;
}

void catch_up_folded_members(AppState& app) {
  if (app.members_not_reached.empty()) return;
  std::vector<MissedMember> due;
  // Returning true drops the entry. A member who no longer stands is dropped with nothing sent,
  // while one with no fold, or a fold without devices, stays for a later call.
  std::erase_if(app.members_not_reached, [&](const MissedMember& m) {
    if (!standing_member(app, m.group, m.member)) return true;
    const auto peer = std::ranges::find(app.folded_peers, m.member, &FoldedPeer::member_id);
    if (peer == app.folded_peers.end() || peer->members.empty()) return false;
    due.push_back(m);
    return true;
  });
  // Sending waits until the erase is done, so the list is not being rewritten while
  // retransmit_owed_to_member works on the app state.
  for (const MissedMember& m : due) {
    const std::size_t sent = retransmit_owed_to_member(app, m.group, m.member);
    logging::info("MOLECULE: member {}'s fleet folded \u2014 {} row(s) of {} it is owed sent to it",
                  {hex4(m.member), LogValue::of_unsigned(sent), hex4(m.group)});
  }
}

}  // namespace qorvat::app
