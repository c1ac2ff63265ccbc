#pragma once
// A sibling's copy of one friendship's chains, taken in on the UI thread: the
// era conflict rule between two copies that hold different era keys, the merge
// of a copy of the same era, and the whole apply (trust, adoption, the era-pull
// answer, the group roster, wiring the friend contact, persisting).

#include <cstddef>
#include <cstdint>

#include "base/clock.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/chain_sync/chain_sync_open.hpp"

namespace qorvat::app {

struct AppState;

// 300 seconds of Orven ticks: how far ahead an incoming era's genesis may lie.
inline constexpr std::int64_t kEraGenesisAheadTicks = 426'122'347'800;

// Whether `theirs` supersedes `ours` when both hold era keys that differ. Same
// lineage and different indexes: the greater index wins. Otherwise the greater
// genesis (signed), and on equal genesis the greater era key (bytewise). A
// winner whose genesis lies beyond now + 300 s (saturating) is refused.
bool incoming_era_wins(const types::FriendshipChains& ours, const types::FriendshipChains& theirs, std::int64_t now);

// What merging a copy of the same era changed.
struct SiblingMerge {
  bool changed = false;
  std::size_t pruned = 0;  // lanes without data dropped after the merge
};

// Merges `theirs` into `ours` (at most one holds an era key, or both the same):
// a re-key finished on the sibling rotates ours to it, a newer pending round
// is taken, a missing era key (and history key) is taken, and the lanes merge
// (ours never taken). A change stamps the mutation time and prunes dataless lanes.
SiblingMerge merge_sibling_chains(types::FriendshipChains& ours, const types::FriendshipChains& theirs,
                                  network::TimeBase& time_base, base::Clock& clock);

// Takes one opened chain sync in (the drain calls it for each entry of its channel).
void apply_chain_sync(AppState& app, sync::ChainSyncResult entry);

// The group step of a sibling's chain sync: the roster it carries for `fid`
// is read, checked and taken into the held group (made when new).
void take_sibling_roster(AppState& app, const types::Id32& fid, base::ByteView roster);

}  // namespace qorvat::app
