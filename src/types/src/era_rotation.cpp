#include "qorvat/types/era_rotation.hpp"

#include "lane_columns.hpp"

namespace qorvat::types {

std::optional<EraRotation> rotate_era(FriendshipChains& chains, network::TimeBase& time_base, base::Clock& clock) {
  std::optional<PendingEra> pending = std::move(chains.pending);
  chains.pending.reset();
  if (!pending || !chains.lane_root) return std::nullopt;

  const std::uint32_t ending_tag = *era_tag(chains);
  drop_prior_era_lanes(chains, clock);
  RetiredEra retired;
  retired.root = *chains.lane_root;
  retired.index = chains.era_index;
  retired.tag = ending_tag;
  retired.grace = kRetiredGrace;
  retired.braid = chains.braid;
  retired.history_key = chains.history_key;
  retired.heavy = false;
  chains.retired = std::move(retired);

  chains.lane_root = pending->root;
  chains.history_key = pending->history_key;
  chains.era_index = pending->index;
  chains.genesis_osc = time_base.now_ticks();

  EraRotation out{ending_tag, pending->tag, chains.pending_rows.size(), std::move(chains.pending_rows)};
  detail::restart_sending(chains);
  mark_changed(chains, clock);
  return out;
}

bool drop_prior_era_lanes(FriendshipChains& chains, base::Clock& clock) {
  std::optional<RetiredEra> retired = std::move(chains.retired);
  chains.retired.reset();
  if (!retired) return false;
  for (std::size_t i = chains.lane_labels.size(); i-- > 0;) {
    if (i < chains.era_tags.size() && chains.era_tags[i] == retired->tag) detail::erase_lane(chains, i);
  }
  mark_changed(chains, clock);
  return true;  // the taken root and history key are wiped as `retired` goes
}

}  // namespace qorvat::types
