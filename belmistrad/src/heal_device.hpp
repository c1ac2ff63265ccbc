#pragma once
// What the mirror heal reads on one device: its spine ring and the blocks its
// index reaches.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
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

// Tells a sink how far a rebuild has come: about every sixteenth of the
// blocks it copies (at least every 256), and once when it is done.
class RestoreProgress {
 public:
  RestoreProgress(StorageEventSink* sink, VaultFile file, std::uint64_t total)
      : sink_(sink), file_(file), total_(total), step_(std::max<std::uint64_t>(256, total / 16)) {}
  void add(std::uint64_t blocks) {
    done_ = std::min(total_, done_ + blocks);
    if (sink_ && done_ < total_ && done_ >= told_ + step_) {
      told_ = done_;
      sink_->on_event(StorageEvent::restoring(file_, done_, total_));
    }
  }
  void finish() {
    if (sink_) sink_->on_event(StorageEvent::restoring(file_, total_, total_));
  }

 private:
  StorageEventSink* sink_;
  VaultFile file_;
  std::uint64_t total_;
  std::uint64_t step_;
  std::uint64_t done_ = 0;
  std::uint64_t told_ = 0;
};

// What a copy knows of the file it writes.
struct CopyInto {
  // dst's blocks from here on hold zeros (the file was shorter when it was
  // found, or was made anew) and nothing wrote them since: they are not read
  // to be compared, every block of src there that is not blank differs.
  std::uint64_t blank_from = UINT64_MAX;
  // Whether each run written is read back. Tract blocks need not be: every
  // read of them checks their seal, and the mirror check compares the files.
  bool read_back = true;
};

// Writes src's copy of each of `blocks` (ascending, no repeats) over dst's
// where the two differ, in runs, without a sync; gives the blocks written.
VaultResult<std::uint64_t> copy_differing(BlockDevice& src, BlockDevice& dst,
                                          std::span<const std::uint64_t> blocks,
                                          RestoreProgress* progress = nullptr,
                                          CopyInto into = {});
// The same, then a sync of dst.
VaultResult<std::uint64_t> copy_and_sync(BlockDevice& src, BlockDevice& dst,
                                         std::span<const std::uint64_t> blocks,
                                         RestoreProgress* progress = nullptr,
                                         CopyInto into = {});

// The spine blocks of src's newest state: its band's slots and its valid root
// slots, and which slot is the head.
struct SourceSpines {
  ProbeResult probe;  // of src, in the bands either file's root records name
  std::optional<RingHead> head;
  std::vector<std::uint64_t> older;       // the band's other slots, oldest first
  std::vector<std::uint64_t> root_slots;  // src's valid ones
  std::uint64_t blocks() const { return older.size() + root_slots.size() + (head ? 1 : 0); }
};
VaultResult<SourceSpines> source_spines(BlockDevice& src, BlockDevice& dst);
// Copies them, once the tract blocks src's head reaches are on dst and
// synced: the older slots and the root slots, synced; then the head, synced.
// Until the head lands, dst names its own older state. Gives the blocks written.
VaultResult<std::uint64_t> copy_spines(BlockDevice& src, BlockDevice& dst,
                                       const SourceSpines& spines, RestoreProgress* progress,
                                       std::uint64_t blank_from = UINT64_MAX);

}  // namespace belmistrad
