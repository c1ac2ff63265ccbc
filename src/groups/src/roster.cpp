#include "qorvat/groups/roster.hpp"

namespace qorvat::groups {
namespace {

// Whether `party` counted as a member at `t`: joined, and either never left,
// not yet left at t, or rejoined after leaving and by t.
bool member_at(const MoleculeRoster& roster, const Id32& party, std::int64_t t) {
  const auto joined = roster.members.find(party);
  if (joined == roster.members.end()) return false;
  const auto left = roster.leaves.find(party);
  if (left == roster.leaves.end()) return true;
  if (t <= left->second) return true;
  return joined->second > left->second && t >= joined->second;
}

}  // namespace

void add_vouch(MoleculeRoster& roster, VouchRecord record) {
  roster.vouches[{record.voucher, record.subject}].push_back(std::move(record));
}

bool is_active_member(const MoleculeRoster& roster, const Id32& party) {
  const auto joined = roster.members.find(party);
  if (joined == roster.members.end()) return false;
  if (const auto left = roster.leaves.find(party); left != roster.leaves.end() && joined->second <= left->second) {
    return false;
  }
  for (const auto& [key, list] : roster.vouches) {
    if (key.second != party) continue;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (!member_at(roster, it->voucher, it->v_osc)) continue;
      if (!it->withdrawn) return true;
      break;  // the voucher's newest word is a withdrawal
    }
  }
  return false;
}

}  // namespace qorvat::groups
