/*
 * Places a run of blocks at the plow and writes it to the mirrored devices. append_to_tract
 * settles every refusal for lack of room before its first write, then hands one batch to the
 * primary, the secondary or both, and advances the plow last. room_at_plow makes the same tests
 * but writes nothing and emits no event. Both read the caller's tract state, live map and furrow
 * set; only the append changes the tract.
 */
#include "tract.hpp"

#include "belmistrad/sealed_block.hpp"

namespace belmistrad {
namespace {

constexpr std::size_t kParallelFrom = 4;

// Yields device block numbers, not tract positions: the entries already include the tract's start.
std::vector<std::uint64_t> blocks_of(std::span<const BatchEntry> entries) {
  std::vector<std::uint64_t> out;
  out.reserve(entries.size());
  for (const BatchEntry& e : entries) out.push_back(e.block);
  return out;
}

}  // namespace

VaultResult<std::vector<std::uint64_t>> append_to_tract(TractState& tract, Mirror& mirror,
                                                        const LiveMap& live,
                                                        const FurrowSet& furrows,
                                                        std::span<const Block> blocks,
                                                        Append how) {
  const std::uint64_t count = blocks.size();
  const std::uint64_t in_use = tract.plow - tract.reap;
  // The first test rejects a subtraction that wrapped. With length 100, reap 50 and plow 130, 80
  // blocks are in use, so 20 fit and 21 are refused. As a run never exceeds one lap, its positions
  // are distinct.
  if (tract.plow < tract.reap || in_use > tract.length || count > tract.length - in_use) {
    return std::unexpected(VaultError::tract_full());
  }
  // Ending exactly on the fence is allowed; comparing the sum with the plow catches a 64-bit wrap.
  if (tract.fence && (tract.plow + count < tract.plow || tract.plow + count > *tract.fence)) {
    return std::unexpected(VaultError::rollback_fence(tract.plow));
  }
  std::vector<std::uint64_t> positions;
  positions.reserve(count);
  // The whole run is checked before anything is written, so a live block at its last position
  // still leaves the devices and the tract untouched.
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t p = (tract.plow + i) % tract.length;
    if (live.contains(p) || furrows.contains(p)) {
      mirror.emit(StorageEvent::live_lap_averted(p));
      return std::unexpected(VaultError::tract_full());
    }
    positions.push_back(p);
  }
  if (count == 0) return positions;

  std::vector<BatchEntry> entries;
  entries.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    entries.push_back({tract.start + positions[i], &blocks[i]});
  }
  BlockDevice* primary = mirror.primary();
  BlockDevice* secondary = mirror.secondary();
  // No sync here: the commit syncs both files before the spine that makes
  // these blocks part of the vault, and until then nothing on disk names them.
  auto write = [&](BlockDevice& device) {
    return how == Append::staged ? device.stage_batch(entries)
                                 : device.write_batch_unsynced(entries);
  };
  if (!primary) {
    if (!secondary) return std::unexpected(VaultError::corrupt(kNoDevices));
    if (auto r = write(*secondary); !r) return std::unexpected(r.error());
  } else if (!secondary || count < kParallelFrom) {
    if (auto r = write(*primary); !r) {
      // A failing primary leaves a whole secondary to take the blocks alone.
      if (!mirror.secondary_can_stand_in(r.error())) return std::unexpected(r.error());
      // When both writes fail, the caller gets the primary's error.
      if (!write(*secondary)) {
        mirror.secondary_failed(blocks_of(entries));
        return std::unexpected(r.error());
      }
      mirror.set_primary_aside(r.error());
    } else if (secondary && !write(*secondary)) {
      mirror.secondary_failed(blocks_of(entries));
    }
  } else {
    VaultResult<void> primary_result;
    VaultResult<void> secondary_result;
    auto on_secondary = [&] { secondary_result = write(*secondary); };
    auto on_primary = [&] { primary_result = write(*primary); };
    mirror.side_by_side(on_secondary, on_primary);
    // Recorded first, so the mirror knows of a failed secondary when it decides whether the
    // primary can be dropped.
    if (!secondary_result) mirror.secondary_failed(blocks_of(entries));
    if (!primary_result && !mirror.drop_failed_primary(primary_result.error())) {
      return std::unexpected(primary_result.error());
    }
  }
  // Must run before the plow moves. With since 40 and two seals, a plow of 42 is gapless and the
  // new seals join; after a gap no seals are added until a commit restarts the list at the plow.
  if (tract.since + tract.appended.size() == tract.plow) {
    for (const Block& b : blocks) tract.appended.push_back(written_seal(b));
  }
  tract.plow += count;
  return positions;
}

// Even a count of zero gets false when the plow already lies beyond the fence.
bool room_at_plow(const TractState& tract, const LiveMap& live, const FurrowSet& furrows,
                  std::uint64_t count) {
  const std::uint64_t in_use = tract.plow - tract.reap;
  if (tract.plow < tract.reap || in_use > tract.length || count > tract.length - in_use) {
    return false;
  }
  if (tract.fence && (tract.plow + count < tract.plow || tract.plow + count > *tract.fence)) {
    return false;
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t p = (tract.plow + i) % tract.length;
    if (live.contains(p) || furrows.contains(p)) return false;
  }
  return true;
}

}  // namespace belmistrad
