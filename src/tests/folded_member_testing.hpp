#pragma once
// Test support: a group the application holds in which, beside its founder
// (us), a member stands who is no friend of ours: its member record names its
// handle proof and the device that signed it, and the pump may have folded
// its fleet. The group's chains list both parties.

#include <optional>
#include <span>
#include <vector>

#include "group_roster_testing.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::testing {

struct FoldedMember {
  types::Id32 party{};
  types::Id32 proof{};        // the handle proof its member record names
  types::Id32 held_device{};  // the device that signed its member record
};

// `app` holds the roster of `group` founded by `ours` with `member` standing
// (or, with `left`, standing no more), and `fleet` as the member's fold (none:
// never folded).
inline void hold_group_with(ui::QorvatApp& app, const types::Id32& group, const types::Id32& ours,
                            const FoldedMember& member, std::optional<std::vector<types::Id32>> fleet,
                            bool left = false) {
  groups::MoleculeRoster roster = standing_roster(group, ours, std::span(&member.party, 1));
  groups::MemberRecord& record = roster.records.members.at(member.party);
  record.m_proof = member.proof;
  record.m_signer = member.held_device;
  if (left) roster.records.insert_leave(groups::LeaveRecord{.l_party = member.party, .l_osc = 3});
  std::erase_if(app.molecules, [&](const groups::MoleculeRoster& r) { return r.molecule_id == group; });
  app.molecules.push_back(std::move(roster));
  std::erase_if(app.folded_peers, [&](const ui::FoldedPeer& p) { return p.member_id == member.party; });
  if (fleet) app.folded_peers.push_back(ui::FoldedPeer{std::move(*fleet), member.party, member.proof, 1});
}

}  // namespace qorvat::testing
