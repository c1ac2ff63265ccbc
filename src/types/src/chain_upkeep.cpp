/*
 * Reconciles copies of one conversation's chains and limits how many key sets a group keeps.
 * adopt_chains gives up our current era for the other copy's, merge_sibling_lanes keeps our era
 * and takes just the lanes that are new or further along, and lanes_subset builds a copy holding
 * chosen lanes.
 */
#include "qorvat/types/chain_upkeep.hpp"

#include <algorithm>

#include "base/wipe_whole.hpp"
#include "lane_columns.hpp"
#include "qorvat/types/era_rotation.hpp"

namespace qorvat::types {
namespace {

constexpr std::size_t kKemSetsKept = 2;

bool has_lane(const FriendshipChains& c, const Id32& label) { return detail::find_lane(c, label).has_value(); }

}  // namespace

bool adopt_chains(FriendshipChains& ours, const FriendshipChains& theirs, base::Clock& clock) {
  // Equal roots mean both copies are in the same era already. When either side has no root the
  // adoption goes ahead, but no retired era is made from ours.
  if (ours.lane_root && theirs.lane_root && *ours.lane_root == *theirs.lane_root) return false;

  if (ours.lane_root && theirs.lane_root) {
    // This runs while ours still describes the outgoing era, whose fields must be saved in the
    // retired entry before the assignments below overwrite them.
    drop_prior_era_lanes(ours, clock);
    RetiredEra retired;
    retired.root = *ours.lane_root;
    retired.index = ours.era_index;
    retired.tag = era_tag_of_key(retired.root.span());
    retired.grace = kRetiredGrace;
    retired.braid = ours.braid;
    retired.history_key = ours.history_key;
    retired.heavy = true;
    ours.retired = std::move(retired);
  }

  ours.lane_root = theirs.lane_root;
  ours.braid = theirs.braid;
  ours.history_key = theirs.history_key;
  ours.genesis_osc = theirs.genesis_osc;
  ours.era_index = theirs.era_index;
  ours.era_lineage = theirs.era_lineage;
  ours.pending = theirs.pending;

  // Their current tag stands in for an era entry that is missing or that holds
  // their era index instead of a tag.
  const std::uint64_t their_tag = era_tag(theirs).value_or(0);
  for (std::size_t i = 0; i < theirs.lane_labels.size(); ++i) {
    if (has_lane(ours, theirs.lane_labels[i])) continue;
    detail::LaneEntry e = detail::lane_entry(theirs, i);
    if (i >= theirs.era_tags.size() || e.era_tag == theirs.era_index) e.era_tag = their_tag;
    detail::append_lane(ours, std::move(e));
  }

  detail::restart_sending(ours);
  ours.gap_buffer.clear();
  mark_changed(ours, clock);
  return true;
}

bool merge_sibling_lanes(FriendshipChains& ours, const FriendshipChains& theirs) {
  bool changed = false;
  for (std::size_t i = 0; i < theirs.lane_labels.size(); ++i) {
    const Id32& label = theirs.lane_labels[i];
    // Our own lane is skipped whether it is behind or absent here, so a sibling's copy never
    // replaces it.
    if (ours.our_label && *ours.our_label == label) continue;
    const std::optional<std::size_t> at = detail::find_lane(ours, label);
    if (!at) {
      detail::append_lane(ours, detail::lane_entry(theirs, i));
      changed = true;
      continue;
    }
    const std::uint64_t their_position = i < theirs.positions.size() ? theirs.positions[i] : 0;
    const std::uint64_t our_position = *at < ours.positions.size() ? ours.positions[*at] : 0;
    // The position grows with each advance, so 7 replaces our 5, while a tie at 5 keeps our lane.
    if (their_position <= our_position) continue;
    detail::replace_lane(ours, *at, detail::lane_entry(theirs, i));
    changed = true;
  }
  return changed;
}

FriendshipChains lanes_subset(const FriendshipChains& chains, std::span<const Id32> ids) {
  // our_label, the sent and received markers, the pending rows, the key sets and the gap buffer
  // keep their defaults. Lanes follow the order of chains, not that of ids.
  FriendshipChains out;
  out.friendship_id = chains.friendship_id;
  out.participants = chains.participants;
  out.token = chains.token;
  out.group = chains.group;
  out.molecule_roster = chains.molecule_roster;
  out.lane_root = chains.lane_root;
  out.era_index = chains.era_index;
  out.era_lineage = chains.era_lineage;
  out.history_key = chains.history_key;
  out.braid = chains.braid;
  out.rows_since_ratchet = chains.rows_since_ratchet;
  out.genesis_osc = chains.genesis_osc;
  out.retired = chains.retired;
  out.pending = chains.pending;
  out.mutated_osc = chains.mutated_osc;
  for (std::size_t i = 0; i < chains.lane_labels.size(); ++i) {
    if (std::find(ids.begin(), ids.end(), chains.lane_labels[i]) == ids.end()) continue;
    detail::append_lane(out, detail::lane_entry(chains, i));
  }
  return out;
}

void wipe_kem_set(KemSet& set) noexcept {
  base::wipe_whole(set.mlkem_sk);
  base::wipe_whole(set.hqc_sk);
  base::wipe(set.x_sk.span());
}

void push_kem_set(FriendshipChains& chains, KemSet set) {
  chains.kem_sets.push_back(std::move(set));
  // Pushing C onto [A, B] leaves [B, C]; A's secrets are wiped before its entry is erased.
  while (chains.kem_sets.size() > kKemSetsKept) {
    wipe_kem_set(chains.kem_sets.front());
    chains.kem_sets.erase(chains.kem_sets.begin());
  }
}

}  // namespace qorvat::types
