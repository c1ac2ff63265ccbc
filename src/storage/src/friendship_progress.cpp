/*
 * Summarises each friendship into a progress row (newest received time, marked lanes, row count
 * and digest, chain and era values) and publishes the whole list in a slot guarded by a mutex.
 * friendship_progress_rows builds the list before the slot's lock is taken, and readers get a copy
 * from snapshot, so they see one complete list or the next.
 */
#include "qorvat/storage/friendship_progress.hpp"

#include <algorithm>
#include <unordered_map>

#include "qorvat/types/id32_hash.hpp"

namespace qorvat::storage {

std::vector<MarkedEntry> collect_marked_entries(const types::FriendshipChains& chains) {
  std::vector<MarkedEntry> out;
  // The two lists are paired by index and cut to the shorter one: with 3 labels and 2 times, the
  // third label is ignored. Lanes without a received time give no entry.
  const std::size_t n = std::min(chains.lane_labels.size(), chains.last_received_time.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (chains.last_received_time[i]) out.emplace_back(chains.lane_labels[i], *chains.last_received_time[i]);
  }
  return out;
}

void FriendshipProgressSlot::replace(std::vector<FriendshipProgress> rows) {
  {
    std::lock_guard lock(mu_);
    rows_.swap(rows);
  }
  // The old list is released here, outside the lock.
}

std::vector<FriendshipProgress> FriendshipProgressSlot::snapshot() const {
  std::lock_guard lock(mu_);
  return rows_;
}

std::vector<FriendshipProgress> build_friendship_progress(const types::FriendshipList& friendships,
                                                          std::vector<conversation::Conversation>& conversations) {
  std::vector<FriendshipProgress> out;
  out.reserve(friendships.size());
  // The first conversation of a token is the one used.
  std::unordered_map<Id32, conversation::Conversation*, types::Id32Hash> by_token;
  by_token.reserve(conversations.size());
  for (conversation::Conversation& c : conversations) by_token.try_emplace(c.token, &c);
  for (const auto& [id, chains] : friendships) {
    FriendshipProgress p;
    for (const auto& t : chains.last_received_time) {
      if (t && *t > p.newest) p.newest = *t;
    }
    p.marked = collect_marked_entries(chains);
    // A friendship without a conversation still gets its row, with the count and digest left at
    // their defaults.
    if (const auto conv = by_token.find(id); conv != by_token.end()) {
      const auto d = conversation::conversation_row_digest(*conv->second);
      p.row_count = d.count;
      p.digest = d.digest;
    }
    p.chain_value = chains.token;
    p.era_index = chains.era_index;
    p.era_tag = types::era_tag(chains).value_or(0);
    out.push_back(std::move(p));
  }
  return out;
}

void friendship_progress_rows(const types::FriendshipList& friendships,
                              std::vector<conversation::Conversation>& conversations, FriendshipProgressSlot& slot) {
  slot.replace(build_friendship_progress(friendships, conversations));
}

}  // namespace qorvat::storage
