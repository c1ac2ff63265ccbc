#include "lane_columns.hpp"

#include <algorithm>

namespace qorvat::types::detail {
namespace {

template <class Column>
typename Column::value_type entry_or_default(const Column& column, std::size_t i) {
  return i < column.size() ? column[i] : typename Column::value_type{};
}

}  // namespace

std::optional<std::size_t> find_lane(const FriendshipChains& chains, const Id32& label) {
  const auto it = std::find(chains.lane_labels.begin(), chains.lane_labels.end(), label);
  if (it == chains.lane_labels.end()) return std::nullopt;
  return static_cast<std::size_t>(it - chains.lane_labels.begin());
}

LaneEntry lane_entry(const FriendshipChains& c, std::size_t i) {
  LaneEntry e;
  e.label = entry_or_default(c.lane_labels, i);
  e.position = entry_or_default(c.positions, i);
  e.lane = entry_or_default(c.lanes, i);
  e.era_tag = entry_or_default(c.era_tags, i);
  e.last_ident = entry_or_default(c.last_ident, i);
  e.anchor = entry_or_default(c.anchors, i);
  e.last_received_hash = entry_or_default(c.last_received_hash, i);
  e.last_received_time = entry_or_default(c.last_received_time, i);
  return e;
}

void append_lane(FriendshipChains& c, LaneEntry e) {
  c.lane_labels.push_back(e.label);
  c.positions.push_back(e.position);
  c.lanes.push_back(std::move(e.lane));
  c.era_tags.push_back(e.era_tag);
  c.last_ident.push_back(std::move(e.last_ident));
  c.anchors.push_back(e.anchor);
  c.last_received_hash.push_back(e.last_received_hash);
  c.last_received_time.push_back(e.last_received_time);
}

void replace_lane(FriendshipChains& c, std::size_t i, LaneEntry e) {
  auto put = [i](auto& column, auto value) {
    if (i < column.size()) column[i] = std::move(value);
  };
  put(c.lane_labels, e.label);
  put(c.positions, e.position);
  put(c.lanes, std::move(e.lane));
  put(c.era_tags, e.era_tag);
  put(c.last_ident, std::move(e.last_ident));
  put(c.anchors, e.anchor);
  put(c.last_received_hash, e.last_received_hash);
  put(c.last_received_time, e.last_received_time);
}

void erase_lane(FriendshipChains& c, std::size_t i) {
  auto erase_at = [i](auto& column) {
    if (i < column.size()) column.erase(column.begin() + static_cast<std::ptrdiff_t>(i));
  };
  erase_at(c.lane_labels);
  erase_at(c.positions);
  erase_at(c.lanes);
  erase_at(c.era_tags);
  erase_at(c.last_ident);
  erase_at(c.last_received_hash);
  erase_at(c.last_received_time);
  erase_at(c.anchors);
}

void restart_sending(FriendshipChains& c) {
  c.pending_rows.clear();
  c.our_label.reset();
  c.last_sent_hash.reset();
  c.rows_since_ratchet = 0;
}

}  // namespace qorvat::types::detail
