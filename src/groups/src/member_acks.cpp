#include "qorvat/groups/member_acks.hpp"

#include <algorithm>

namespace qorvat::groups {

std::size_t acknowledged_recipients(const types::PendingRow& row) {
  return static_cast<std::size_t>(
      std::ranges::count_if(row.targets, [&](const types::Id32& t) { return std::ranges::find(row.acked, t) != row.acked.end(); }));
}

std::vector<std::int64_t> apply_member_ack(types::FriendshipChains& chains, std::int64_t time,
                                           const types::Id32& member) {
  auto& pending = chains.pending_rows;
  if (std::ranges::find(pending, time, &types::PendingRow::orven_time) == pending.end()) return {};
  for (types::PendingRow& row : pending) {
    if (row.orven_time <= time && std::ranges::find(row.acked, member) == row.acked.end()) row.acked.push_back(member);
  }
  std::vector<std::int64_t> done;
  std::erase_if(pending, [&](const types::PendingRow& row) {
    if (acknowledged_recipients(row) < row.targets.size()) return false;
    done.push_back(row.orven_time);
    return true;
  });
  return done;
}

}  // namespace qorvat::groups
