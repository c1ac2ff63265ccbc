#pragma once
// The lane columns of a FriendshipChains move together: these helpers find,
// append and remove one lane across all of them.

#include <cstddef>
#include <optional>

#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types::detail {

// The index of the first lane labelled `label`.
std::optional<std::size_t> find_lane(const FriendshipChains& chains, const Id32& label);

// One lane's entry of every column.
struct LaneEntry {
  Id32 label{};
  std::uint64_t position = 0;
  Lane lane;
  std::uint64_t era_tag = 0;
  base::Bytes last_ident;
  Id32 anchor{};
  std::optional<Id32> last_received_hash;
  std::optional<std::int64_t> last_received_time;
};

// Lane i's entries (copies); columns shorter than i give defaults.
LaneEntry lane_entry(const FriendshipChains& chains, std::size_t i);
void append_lane(FriendshipChains& chains, LaneEntry entry);
// Puts `entry` in lane i's place in every column (columns shorter than i are left).
void replace_lane(FriendshipChains& chains, std::size_t i, LaneEntry entry);
// Removes lane i from every column.
void erase_lane(FriendshipChains& chains, std::size_t i);

// A new era's start for the sending side: pending rows dropped, our_label and
// last_sent_hash cleared, the ratchet count zeroed.
void restart_sending(FriendshipChains& chains);

}  // namespace qorvat::types::detail
