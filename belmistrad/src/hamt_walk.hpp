#pragma once
// Walks over the whole committed index: what grow, open, repair and device
// replication need to know about every block it reaches.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "belmistrad/repair.hpp"
#include "hamt_index.hpp"

namespace belmistrad {

struct WalkResult {
  std::vector<StoredPtr> reachable;
  std::vector<StalePointer> stale;
  std::vector<DanglingPointer> dangling;  // repair walk
  std::uint64_t leaves = 0;               // values reached whole
};

// Walks through a mirror read a damaged primary block from the secondary when
// its copy there is intact, and write that copy back over the primary.

// Every node and leaf, and every sealed furrow, through the mirror; unsealed
// furrows are left out.
VaultResult<WalkResult> collect_reachable(Mirror& mirror, std::uint64_t tract_start,
                                          std::uint64_t tract_length, const StoredPtr& root);
// The same on one given device (the first present of a pair).
VaultResult<WalkResult> collect_reachable_on(BlockDevice* device, std::uint64_t tract_start,
                                             std::uint64_t tract_length, const StoredPtr& root);
// Every node and leaf, and every furrow, whose seal alone is checked: an
// unsealed furrow fails the walk.
VaultResult<WalkResult> open_walk(Mirror& mirror, std::uint64_t tract_start,
                                  std::uint64_t tract_length, const StoredPtr& root);
// Reads everything and records bad targets as dangling pointers instead of failing.
VaultResult<WalkResult> repair_walk(Mirror& mirror, std::uint64_t tract_start,
                                    std::uint64_t tract_length, const StoredPtr& root);

class IndexWalker;

// The repair walk over the index a spine named, a budget of pointers at a
// time, through the mirror given at each step. The vault may change between
// steps as long as the blocks that index reaches stay where they are.
class SteppedRepairWalk {
 public:
  SteppedRepairWalk(const StoredPtr& root, std::uint64_t tract_start, std::uint64_t tract_length);
  ~SteppedRepairWalk();
  SteppedRepairWalk(SteppedRepairWalk&&) noexcept;
  SteppedRepairWalk& operator=(SteppedRepairWalk&&) noexcept;

  // Visits up to `budget` pointers; true once the walk is done.
  VaultResult<bool> step(Mirror& mirror, std::uint64_t budget);
  WalkResult& result();

 private:
  std::unique_ptr<IndexWalker> walker_;
  std::uint64_t start_ = 0;
  std::uint64_t length_ = 0;
};

// One repair step for an extent or direct leaf: every furrow must be a sealed
// furrow of the leaf's key with its chunk index. All good: the leaf and its
// furrows become reachable; else one dangling pointer and nothing reachable.
// The mirror form takes a furrow from the secondary when the primary's copy is
// damaged (and writes it back), so only a furrow lost on both sides dangles.
VaultResult<void> check_leaf_furrows(BlockDevice* device, std::uint64_t tract_start,
                                     std::uint64_t tract_length, const StoredPtr& leaf,
                                     const Key& key, const Key& route,
                                     std::span<const std::uint64_t> positions,
                                     std::vector<StoredPtr>& reachable,
                                     std::vector<DanglingPointer>& dangling);
VaultResult<void> check_leaf_furrows(Mirror& mirror, std::uint64_t tract_start,
                                     std::uint64_t tract_length, const StoredPtr& leaf,
                                     const Key& key, const Key& route,
                                     std::span<const std::uint64_t> positions,
                                     std::vector<StoredPtr>& reachable,
                                     std::vector<DanglingPointer>& dangling);

}  // namespace belmistrad
