#pragma once
// Chains and lanes for the braid tests.

#include "base/testing/bytes.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/lanes.hpp"

namespace qorvat::crypto::testing {

using base::testing::filled;

inline types::Key32 key(std::uint8_t v) { return types::Key32(std::span<const std::uint8_t, 32>(filled(v))); }

// A friendship under era key 0x51 whose lane 0x77 is ours, advanced `steps` times.
inline types::FriendshipChains sending_chains(int steps = 1) {
  auto c = types::make_friendship_chains(filled(1), {filled(2), filled(3)}, {}, {}, {}, {}, {});
  c.lane_root = key(0x51);
  c.era_index = 1;
  types::open_lane(c, filled(0x77), types::kCurrentEra);
  for (int i = 0; i < steps; ++i) {
    const base::Bytes data = {static_cast<std::uint8_t>(i)};
    types::advance_lane(c, filled(0x77), qxd::OrvenTime::e6(1000 + i), {}, data);
  }
  c.our_label = filled(0x77);
  return c;
}

}  // namespace qorvat::crypto::testing
