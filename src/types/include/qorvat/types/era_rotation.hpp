#pragma once
// Era changes: the pending era becomes current and the ending era is kept as
// the retired one while its stragglers may still arrive; dropping the retired
// era removes its lanes. A rotation at the wrong moment leaves the friend unable
// to read what follows, so only the network event drain and the message code
// call these, at the moments their own rules name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types {

inline constexpr std::uint32_t kRetiredGrace = 64;

struct EraRotation {
  std::uint32_t retired_tag = 0;  // the era that ended
  std::uint32_t current_tag = 0;  // the era now in force
  std::size_t dropped_rows = 0;   // unacknowledged messages dropped with the old era
  std::vector<PendingRow> dropped;  // those messages, in their order, for a caller that sends some again
};

// Takes the pending era out; without one, or without a current era key, gives
// none (a pending era taken then is discarded). Otherwise drops the previous
// retired era with its lanes, retires the current era (grace 64, heavy clear),
// makes the pending era current with genesis_osc from the time base, drops the
// pending rows (handed back in `dropped`), clears our_label and last_sent_hash, zeroes rows_since_ratchet
// and stamps mutated_osc. No lane is opened for the new era.
std::optional<EraRotation> rotate_era(FriendshipChains& chains, network::TimeBase& time_base,
                                      base::Clock& clock = base::system_clock());

// Drops the retired era and every lane carrying its tag (the others keep their
// order), wipes its keys and stamps mutated_osc; false when there was none.
bool drop_prior_era_lanes(FriendshipChains& chains, base::Clock& clock = base::system_clock());

}  // namespace qorvat::types
