#pragma once
// Who stands in a group. Standing is rooted in the genesis founder's
// self-vouch and grows only through vouchers who stood when they vouched: a
// pair vouching for each other stands on nothing, and a member who left stands
// again only on a vouch newer than the leave.
//
// P stands at time t when it is a member at t (a member record, and either no
// leave, t at most the leave, or a rejoin at or before t) and some voucher
// decides for it: in the voucher's history about P, among the records up to t
// (after a leave before t, only those newer than the leave), the newest whose
// voucher stood at its own time is not a withdrawal. The founder's self-vouch
// needs only the founder's membership at its time. A cycle of vouches of one
// time decides nothing.

#include <cstdint>
#include <limits>
#include <vector>

#include "qorvat/groups/records.hpp"

namespace qorvat::groups {

inline constexpr std::int64_t kNow = std::numeric_limits<std::int64_t>::max();

bool stood_at(const RosterRecords& records, const Id32& party, std::int64_t t);

// Whether `party` stands now.
bool is_standing(const RosterRecords& records, const Id32& party);

// The parties standing now, ascending by their bytes.
std::vector<Id32> chain_ids_matching(const RosterRecords& records);

}  // namespace qorvat::groups
