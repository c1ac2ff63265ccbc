#pragma once
// Small builders shared by the chain tests.

#include <cstdint>
#include <span>

#include "base/testing/bytes.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types::testing {

using base::testing::filled;

inline Key32 key(std::uint8_t v) { return Key32(std::span<const std::uint8_t, 32>(filled(v))); }

inline PendingEra pending_era(std::uint64_t index, std::uint8_t root) {
  PendingEra p;
  p.index = index;
  p.root = key(root);
  p.tag = era_tag_of_key(p.root.span());
  return p;
}

inline RetiredEra retired_era(std::uint64_t index, std::uint8_t root) {
  RetiredEra r;
  r.index = index;
  r.root = key(root);
  r.tag = era_tag_of_key(r.root.span());
  r.grace = 64;
  return r;
}

// A friendship of parties 2 and 3 in era 1 under the key filled(root).
inline FriendshipChains chains_in_era(std::uint8_t root = 0x51) {
  FriendshipChains c = make_friendship_chains(filled(1), {filled(2), filled(3)}, {}, {}, {}, {}, {});
  c.lane_root = key(root);
  c.era_index = 1;
  return c;
}

}  // namespace qorvat::types::testing
