#pragma once
// A group's roster as the member test reads it: member and leave records by
// party, and the vouch records in one list per (voucher, subject), each list in
// the order its records were added. Signatures are checked before a record gets
// here.

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::groups {

using types::Id32;

struct VouchRecord {
  Id32 voucher{};
  Id32 subject{};
  std::int64_t v_osc = 0;  // ticks
  bool withdrawn = false;
  std::array<std::uint8_t, 64> signature{};
  Id32 signer{};
};

struct MoleculeRoster {
  std::map<Id32, std::int64_t> members;  // party id -> m_osc
  std::map<Id32, std::int64_t> leaves;   // party id -> l_osc
  std::map<std::pair<Id32, Id32>, std::vector<VouchRecord>> vouches;  // (voucher, subject) -> oldest first
};

// Appends the record to the list of its (voucher, subject).
void add_vouch(MoleculeRoster& roster, VouchRecord record);

// True when `party` has joined, has not left since (a member time later than
// its leave time counts as a rejoin), and holds a standing vouch: in some list
// about it, the newest record made while its voucher was a member is not a
// withdrawal.
bool is_active_member(const MoleculeRoster& roster, const Id32& party);

}  // namespace qorvat::groups
