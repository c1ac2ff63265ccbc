#pragma once
// Route digits: the 5 bits of a key that pick a node's child at each depth.

#include <cstdint>

#include "belmistrad/error.hpp"

namespace belmistrad {

// The deepest level a node can sit at: depth 51 takes the key's last bit.
inline constexpr std::uint32_t kMaxDepth = 51;
inline constexpr std::uint32_t kFanout = 32;

// Bits 5d..5d+4 of the key from the most significant bit of byte 0, bits past
// 255 read as 0. `depth` must be at most kMaxDepth.
std::uint8_t route_digit(const Key& key, std::uint32_t depth);

// `prefix` with bits 5d..5d+4 set to `digit` (bits past 255 dropped).
Key with_route_digit(const Key& prefix, std::uint32_t depth, std::uint8_t digit);

// A walk that would go below depth 51 follows a crafted chain of nodes.
VaultResult<void> check_depth(std::uint32_t depth);

}  // namespace belmistrad
