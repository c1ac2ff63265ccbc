#pragma once
// The friendship progress list: per friendship, what the network thread needs
// to tell peers how far this device has come (lane tips, rows held, era). The
// UI thread rebuilds it whenever friendships or their chains change and swaps
// it into a slot that the network thread reads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::storage {

using types::Id32;
using MarkedEntry = std::pair<Id32, std::int64_t>;  // (lane id, last received time)

struct FriendshipProgress {
  std::vector<MarkedEntry> marked;
  Id32 chain_value{};         // the chains' conversation token
  std::int64_t newest = 0;    // greatest last received time; 0 when none
  Id32 digest{};              // row digest of the friendship's conversation
  std::uint64_t era_index = 0;
  std::uint32_t row_count = 0;
  std::uint32_t era_tag = 0;  // 0 without an era key
  friend bool operator==(const FriendshipProgress&, const FriendshipProgress&) = default;
};

// One entry per lane position covered by both the id and the time columns whose
// time is present, in position order.
std::vector<MarkedEntry> collect_marked_entries(const types::FriendshipChains& chains);

// Shared between the UI thread (writer) and the network thread (reader).
class FriendshipProgressSlot {
 public:
  // Puts `rows` in place of the list held; the lock covers only the exchange.
  void replace(std::vector<FriendshipProgress> rows);
  std::vector<FriendshipProgress> snapshot() const;

 private:
  mutable std::mutex mu_;
  std::vector<FriendshipProgress> rows_;
};
using FriendshipProgressHandle = std::shared_ptr<FriendshipProgressSlot>;

// The whole list, one record per friendship in order. A friendship's
// conversation is the first whose token equals the friendship id; its digest
// cache is filled on the way.
std::vector<FriendshipProgress> build_friendship_progress(const types::FriendshipList& friendships,
                                                          std::vector<conversation::Conversation>& conversations);

// Rebuilds the list and swaps it into the slot.
void friendship_progress_rows(const types::FriendshipList& friendships,
                              std::vector<conversation::Conversation>& conversations, FriendshipProgressSlot& slot);

}  // namespace qorvat::storage
