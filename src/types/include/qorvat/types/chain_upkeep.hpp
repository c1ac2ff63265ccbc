#pragma once
// Upkeep of a whole chains record: taking over another copy of the same
// conversation's chains (a sibling device's, or a finished ceremony's), cutting
// out some lanes for replication, and a group's key sets.

#include <span>

#include "base/clock.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types {

// Makes `ours` take over the era of `theirs`. Equal era keys on both sides
// change nothing (false). When both hold a key and the keys differ, our
// previous retired era goes with its lanes and our current era becomes the
// retired one (grace 64, heavy). Then their era key, braid, history key,
// genesis, era index, lineage and pending era replace ours, their lanes whose
// labels we lack are appended (a lane whose era entry holds their era index, or
// has none, takes their current tag), and our send markers, pending rows, gap
// buffer and ratchet count are reset; mutated_osc is stamped. True.
bool adopt_chains(FriendshipChains& ours, const FriendshipChains& theirs, base::Clock& clock = base::system_clock());

// Takes a sibling's lanes into `ours`, in their order: a label we lack is
// appended with all its columns; a label we hold takes theirs only when their
// position is greater. Our own lane (our_label) is never taken: this device is
// its single writer. True when a lane was appended or replaced; nothing is stamped.
bool merge_sibling_lanes(FriendshipChains& ours, const FriendshipChains& theirs);

// A new record with only the lanes labelled in `ids` (in lane order; ids without
// a lane are ignored) and every identity and era field copied. Send and receive
// markers are absent; pending rows, gap buffer and key sets empty.
FriendshipChains lanes_subset(const FriendshipChains& chains, std::span<const Id32> ids);

// Zeroes a key set's secret buffers over their whole capacity and its x_sk.
void wipe_kem_set(KemSet& set) noexcept;

// Appends `set`; while more than two are held the oldest is wiped and dropped.
void push_kem_set(FriendshipChains& chains, KemSet set);

}  // namespace qorvat::types
