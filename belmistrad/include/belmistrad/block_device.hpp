#pragma once
// One block file seen as numbered 4096-byte blocks: bounds-checked reads,
// verified writes (write, sync, read back, compare, rewrite once), batches with
// a single sync or none, and growth. The device remembers whether anything was
// written since its last sync, and whether a sync failed (and what it wrote
// that the failure leaves in doubt).

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "belmistrad/block_file.hpp"
#include "belmistrad/error.hpp"

namespace belmistrad {

struct BatchEntry {
  std::uint64_t block = 0;
  const Block* data = nullptr;
};

class BlockDevice {
 public:
  // Takes over `file`; its length in blocks is the file's length / 4096.
  static VaultResult<std::unique_ptr<BlockDevice>> open(std::unique_ptr<BlockFile> file);

  std::uint64_t length_blocks() const { return length_; }

  VaultResult<Block> read_block(std::uint64_t n);
  VaultResult<void> read_block_into(std::uint64_t n, Block& out);
  // Blocks n to n + out.size() - 1 in one transfer.
  VaultResult<void> read_blocks_into(std::uint64_t n, std::span<Block> out);
  // Writes, syncs and reads back into `scratch`; a differing read-back is written
  // once more, and a second difference is WriteVerification.
  VaultResult<void> write_verified(std::uint64_t n, const Block& data, Block& scratch);
  // Writes every entry, syncs once, then verifies each as write_verified does.
  VaultResult<void> write_batch(std::span<const BatchEntry> entries);
  // Writes every entry and reads each back, without a sync: the blocks become
  // durable with the next sync. A differing read-back is written once more; a
  // second difference is WriteVerification. Entries for consecutive blocks
  // whose bytes are consecutive in memory move in one transfer.
  VaultResult<void> write_batch_unsynced(std::span<const BatchEntry> entries);
  // Writes every entry without reading it back and without a sync, after any
  // staged run: for copies of another file's sealed blocks, whose every
  // later read checks their seal.
  VaultResult<void> write_copy_unsynced(std::span<const BatchEntry> entries);
  // Takes consecutive blocks that go on where the staged ones end (or start a
  // new run) and writes them later, with the run, as write_batch_unsynced
  // does: before any other write, sync or growth, before a read that touches
  // them, and when the run is full. Other entries are written at once. Until
  // the run is written its blocks are not on the file; if writing it fails,
  // the blocks are dropped and the device reports a sync failure (what was
  // written since the last sync is in doubt).
  VaultResult<void> stage_batch(std::span<const BatchEntry> entries);
  // Writes the staged run now.
  VaultResult<void> write_staged();
  // Hints that blocks first .. first + count - 1 (within the file) are read soon.
  void will_read(std::uint64_t first, std::uint64_t count);
  // Grows the file to `blocks` blocks and syncs; never shrinks it.
  VaultResult<void> extend(std::uint64_t blocks);
  VaultResult<void> sync();
  // Syncs when something was written since the last successful sync.
  VaultResult<void> sync_written();
  bool has_unsynced() const { return unsynced_ || !staged_.empty(); }
  // Whether a sync failed since the last call. After a failed sync the platform
  // may have dropped what was written before it, even if a later sync succeeds.
  bool take_sync_failure() { return std::exchange(sync_failed_, false); }
  // Blocks whose copy on the file is in doubt: written since the last good
  // sync when a sync failed, or staged in a run whose write failed.
  std::vector<std::uint64_t> take_in_doubt() { return std::exchange(in_doubt_, {}); }
  // While on, the device keeps the number of every block written to it (a
  // file being rebuilt from this one must get them too).
  void track_writes(bool on) {
    tracking_ = on;
    if (!on) tracked_.clear();
  }
  // The blocks written since tracking started or since the last call.
  std::vector<std::uint64_t> take_tracked() { return std::exchange(tracked_, {}); }

 private:
  BlockDevice(std::unique_ptr<BlockFile> file, std::uint64_t length)
      : file_(std::move(file)), length_(length) {}
  VaultResult<void> write_block(std::uint64_t n, const Block& data);
  // Write, sync, read back, compare; rewrite once on a difference.
  VaultResult<void> write_checked(std::uint64_t n, const Block& data, Block& scratch);
  VaultResult<void> rewrite_checked(std::uint64_t n, const Block& data);

  // Writes and reads back `entries` (no staged block among them).
  VaultResult<void> write_run(std::span<const BatchEntry> entries);
  VaultResult<void> write_entries(std::span<const BatchEntry> entries);
  VaultResult<void> read_back(std::span<const BatchEntry> entries);
  // Writes the staged run with `more` (blocks that go on where it ends) in one
  // run; a failure drops the run and counts as a failed sync.
  VaultResult<void> write_staged_and(std::span<const BatchEntry> more);
  bool touches_staged(std::uint64_t n, std::uint64_t count) const {
    return !staged_.empty() && n < staged_at_ + staged_.size() && staged_at_ < n + count;
  }

  std::unique_ptr<BlockFile> file_;
  std::uint64_t length_;
  std::unique_ptr<Block[]> read_back_;  // read-back buffer of unsynced batches
  std::vector<Block> staged_;           // blocks staged_at_, staged_at_ + 1, ...
  std::uint64_t staged_at_ = 0;
  bool unsynced_ = false;
  bool sync_failed_ = false;
  std::vector<std::uint64_t> written_;   // since the last good sync
  std::vector<std::uint64_t> in_doubt_;
  bool tracking_ = false;
  std::vector<std::uint64_t> tracked_;
};

// Moves exactly one block at byte offset n * 4096, in as many calls as needed.
VaultResult<void> read_exact_at(BlockFile& file, std::uint64_t offset, std::span<std::uint8_t> out);
VaultResult<void> write_all_at(BlockFile& file, std::uint64_t offset, base::ByteView data);

}  // namespace belmistrad
