#pragma once
// The tract: the circular data area behind the spine bands. Blocks are appended
// at the plow, a counter that never wraps; plow p lands at position p mod length.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "belmistrad/error.hpp"
#include "belmistrad/mirror.hpp"

namespace belmistrad {

struct TractState {
  std::optional<std::uint64_t> fence;  // the plow may not pass it
  std::uint64_t start = 0;             // device block of tract position 0
  std::uint64_t length = 1;            // blocks; never zero
  std::uint64_t plow = 0;              // blocks ever appended
  std::uint64_t reap = 0;              // positions from reap up to the plow may be live
  // The seals of the blocks appended since the last spine, in plow order
  // from `since`; the next spine's digest names them while they reach the
  // plow without a gap.
  std::uint64_t since = 0;
  std::vector<Seal> appended;
};

// Tract position -> seal of every block the index reaches.
using LiveMap = std::unordered_map<std::uint64_t, Seal>;
// Tract positions of furrow blocks in use outside the live map.
using FurrowSet = std::unordered_set<std::uint64_t>;

// How an append reaches the files: written and read back at once, or staged
// on each device to go out with the blocks appended after it
// (BlockDevice::stage_batch), at the latest before the next sync.
enum class Append : std::uint8_t { now, staged };

// Appends `blocks` at the plow after checking dead space, the fence and that no
// target position is live; returns the positions written, in order. From four
// blocks on the secondary copy is written on a second thread. The blocks are
// written and read back but not synced: they are durable once the commit that
// names them has synced the files (Mirror::sync_written).
VaultResult<std::vector<std::uint64_t>> append_to_tract(TractState& tract, Mirror& mirror,
                                                        const LiveMap& live,
                                                        const FurrowSet& furrows,
                                                        std::span<const Block> blocks,
                                                        Append how = Append::now);

// Whether append_to_tract could put `count` blocks at the plow now: within the
// dead space and the fence, and onto no position the live map or the furrow
// set holds.
bool room_at_plow(const TractState& tract, const LiveMap& live, const FurrowSet& furrows,
                  std::uint64_t count);

}  // namespace belmistrad
