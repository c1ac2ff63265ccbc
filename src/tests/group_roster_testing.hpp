#pragma once
// Test support: a held roster in which the founder and the listed parties
// stand (the genesis, a member record each, the founder's self-vouch and its
// vouch for each). Unsigned: standing reads parties and times only.

#include <span>

#include "qorvat/groups/records.hpp"

namespace qorvat::testing {

inline groups::MoleculeRoster standing_roster(const types::Id32& group, const types::Id32& founder,
                                              std::span<const types::Id32> others) {
  groups::MoleculeRoster roster{group, {}, {}};
  groups::RosterRecords& r = roster.records;
  r.genesis = groups::GenesisRecord{.molecule_id = group, .gen_founder = founder, .gen_osc = 1};
  r.insert_member(groups::MemberRecord{.m_party = founder, .m_osc = 1, .m_sponsor = founder});
  r.insert_vouch(groups::VouchRecord{founder, founder, 1, false, {}, {}});
  for (const types::Id32& party : others) {
    r.insert_member(groups::MemberRecord{.m_party = party, .m_osc = 2, .m_sponsor = founder});
    r.insert_vouch(groups::VouchRecord{founder, party, 2, false, {}, {}});
  }
  return roster;
}

}  // namespace qorvat::testing
