#pragma once
// A group message is delivered once every member it was sent to has
// acknowledged it; a member's acknowledgement also covers the group's earlier
// messages, the lane delivering in order.

#include <cstdint>
#include <span>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::groups {

// Credits the member device `device` on every pending message at `time` or
// earlier (its acknowledgers kept ascending), but only when a pending message
// has exactly that time; removes those messages every device they are owed to
// has now acknowledged and gives their times, in list order. `now` (OrvenTime
// ticks) becomes the chains' last acknowledgement time.
std::vector<std::int64_t> apply_member_ack(types::FriendshipChains& chains, std::int64_t time,
                                           const types::Id32& device, std::int64_t now);

// Group chains only: removes the held rows whose owed devices, kept to the
// current member devices (`members`, ascending), are not none and have all
// acknowledged; gives their times in list order. A row owed to no current
// device stays. Any removal stamps mutated_osc.
std::vector<std::int64_t> release_acknowledged_rows(types::FriendshipChains& chains,
                                                    std::span<const types::Id32> members,
                                                    base::Clock& clock = base::system_clock());

// How many recipients of `row` acknowledged it.
std::size_t acknowledged_recipients(const types::PendingRow& row);

}  // namespace qorvat::groups
