#pragma once
// FriendshipChains: the key-chain state of one conversation (a friendship
// between two identities, or a group). So far it holds its identity, the lane
// columns that name each lane and its last receive time, and the current era;
// the lanes themselves, the retired and pending eras and the pending rows join
// it with the chain operations.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/secret.hpp"

namespace qorvat::types {

using Id32 = std::array<std::uint8_t, 32>;

struct FriendshipChains {
  // Identity.
  Id32 friendship_id{};
  std::vector<Id32> participants;
  // The conversation token: conversation_token over the participants (for a
  // group, derived from the group's id).
  Id32 token{};

  // Lane columns: entry i of each belongs to lane i.
  std::vector<Id32> lane_labels;
  std::vector<std::optional<std::int64_t>> last_received_time;  // OrvenTime ticks

  // Current era.
  std::optional<base::Secret<32>> lane_root;  // the current era key
  std::uint64_t era_index = 0;
};

// The chains of every friendship and group, as the application holds them:
// (friendship id, chains), found by comparing ids.
using FriendshipList = std::vector<std::pair<Id32, FriendshipChains>>;

// hardened_hash of "QORVAT_CONVERSATION_TOKEN_v", the byte 1, then the ids sorted
// ascending by their bytes (duplicates kept).
Id32 conversation_token(std::span<const Id32> ids);

// The first four bytes, little-endian, of hardened_hash of "QORVAT_ERA_TAG_v",
// the byte 1 and the key.
std::uint32_t era_tag_of_key(std::span<const std::uint8_t, 32> key);
// The tag of the current era key; none without one.
std::optional<std::uint32_t> era_tag(const FriendshipChains& chains);

}  // namespace qorvat::types
