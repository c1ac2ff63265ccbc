/*
 * Tracks which recipient devices have acknowledged the pending rows of a chain, and removes rows
 * that nobody still has to acknowledge. One path records an incoming acknowledgement, the other
 * looks again at the rows against the present member list. Both rely on the acked list of a row
 * being ascending and sort it first when it is not.
 */
#include "qorvat/groups/member_acks.hpp"

#include <algorithm>

namespace qorvat::groups {

// Counts over the targets, so an acknowledgement from a device that is not a target adds nothing.
std::size_t acknowledged_recipients(const types::PendingRow& row) {
  // Kept ascending by apply_member_ack; a list stored unsorted is searched whole.
  const bool sorted = std::ranges::is_sorted(row.acked);
  return static_cast<std::size_t>(std::ranges::count_if(row.targets, [&](const types::Id32& t) {
    return sorted ? std::ranges::binary_search(row.acked, t) : std::ranges::find(row.acked, t) != row.acked.end();
  }));
}

std::vector<std::int64_t> apply_member_ack(types::FriendshipChains& chains, std::int64_t time,
                                           const types::Id32& device, std::int64_t now) {
  auto& pending = chains.pending_rows;
  // A time that matches no pending row changes nothing, not even last_member_ack.
  if (std::ranges::find(pending, time, &types::PendingRow::orven_time) == pending.end()) return {};
  for (types::PendingRow& row : pending) {
    // An acknowledgement covers its row and the earlier ones: with rows at 10, 20 and 30, time 20
    // marks 10 and 20.
    if (row.orven_time > time) continue;
    if (!std::ranges::is_sorted(row.acked)) std::ranges::sort(row.acked);
    if (row.acked.empty()) row.acked.reserve(row.targets.size());
    const auto at = std::ranges::lower_bound(row.acked, device);
    // A repeated acknowledgement leaves the list as it was, which keeps it free of new duplicates.
    if (at != row.acked.end() && *at == device) continue;
    row.acked.insert(at, device);
  }
  std::vector<std::int64_t> done;
  std::erase_if(pending, [&](const types::PendingRow& row) {
    if (row.orven_time > time || acknowledged_recipients(row) < row.targets.size()) return false;
    done.push_back(row.orven_time);
    return true;
  });
  chains.last_member_ack = now;
  return done;
}

// The members must come in ascending order, since both branches search them that way. With targets
// A, B, C, members A, C and acked A, C, the row goes: B is no longer a member and is not waited
// for.
std::vector<std::int64_t> release_acknowledged_rows(types::FriendshipChains& chains,
                                                    std::span<const types::Id32> members, base::Clock& clock) {
  std::vector<std::int64_t> done;
  if (!chains.group) return done;
  std::erase_if(chains.pending_rows, [&](types::PendingRow& row) {
    if (!std::ranges::is_sorted(row.acked)) std::ranges::sort(row.acked);
    bool owed = false;
    if (std::ranges::is_sorted(row.targets)) {
      // Three ascending lists: one walk over each.
      auto m = members.begin();
      auto a = row.acked.begin();
      for (const types::Id32& t : row.targets) {
        while (m != members.end() && *m < t) ++m;
        if (m == members.end()) break;
        if (*m != t) continue;
        while (a != row.acked.end() && *a < t) ++a;
        if (a == row.acked.end() || *a != t) return false;
        owed = true;
      }
    } else {
      for (const types::Id32& t : row.targets) {
        if (!std::ranges::binary_search(members, t)) continue;
        if (!std::ranges::binary_search(row.acked, t)) return false;
        owed = true;
      }
    }
    // When no target is a member any more, the row stays pending.
    if (!owed) return false;
    done.push_back(row.orven_time);
    return true;
  });
  if (!done.empty()) types::mark_changed(chains, clock);
  return done;
}

}  // namespace qorvat::groups
