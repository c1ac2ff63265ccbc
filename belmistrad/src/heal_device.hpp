#pragma once
// What the mirror heal reads on one device: its spine ring and the blocks its
// index reaches.

#include <cstdint>
#include <optional>
#include <vector>

#include "belmistrad/heal.hpp"
#include "hamt_index.hpp"
#include "spine.hpp"

namespace belmistrad {

// A read-only spine ring over one borrowed device.
class DeviceRing {
 public:
  DeviceRing(BlockDevice* device, std::uint64_t base, std::uint8_t ring)
      : device_(device), base_(base), ring_(ring) {}

  VaultResult<SpineSlot> read_slot(std::uint64_t slot);
  VaultResult<std::optional<RingHead>> find_head(std::uint64_t lo, std::uint64_t hi);

 private:
  BlockDevice* device_;
  std::uint64_t base_;
  std::uint8_t ring_;
};

// A pointer's block on one device, checked as the index reads it.
VaultResult<IndexBlock> read_device_tract_block(BlockDevice* device, std::uint64_t tract_start,
                                                std::uint64_t tract_length, const StoredPtr& ptr);

// Every block reachable from `root` on one device (stale pointers ignored).
VaultResult<void> walk_device_index(const StoredPtr& root, std::uint64_t tract_start,
                                    std::uint64_t tract_length, BlockDevice& device,
                                    std::vector<StoredPtr>& reachable);

}  // namespace belmistrad
