#pragma once
// What causes an era repair run of one friendship.

#include <cstdint>
#include <variant>

namespace qorvat::types {

// A peer seen on an era we do not hold: its era index and era tag.
struct StaleEraObserved {
  std::uint64_t peer_index = 0;
  std::uint32_t peer_tag = 0;
  friend bool operator==(const StaleEraObserved&, const StaleEraObserved&) = default;
};
// The current era carried a multiple of 256 rows.
struct CadenceReached {
  friend bool operator==(const CadenceReached&, const CadenceReached&) = default;
};
// A nudge row named our current era.
struct NudgeReceived {
  friend bool operator==(const NudgeReceived&, const NudgeReceived&) = default;
};
// Every live sibling answered our era pull with a miss.
struct FleetAllMissed {
  friend bool operator==(const FleetAllMissed&, const FleetAllMissed&) = default;
};

using EraRepairTrigger = std::variant<StaleEraObserved, CadenceReached, NudgeReceived, FleetAllMissed>;

}  // namespace qorvat::types
