#pragma once
// The vault's pair of block devices. Errors of the primary reach the caller.
// A write or sync of the secondary that fails marks the blocks it leaves in
// doubt, which the next sync copies again from the primary, and the sink hears
// MirrorBehind once; mirroring goes on. A secondary that cannot grow, or falls
// too far behind, is dropped for the rest of the session instead, and the
// sink hears MirrorDegraded once. A primary whose write, sync, growth or read
// fails while the secondary holds everything is set aside instead of failing
// the call: the secondary serves alone, degraded, and the sink hears
// PrimaryDropped once.

#include <cstdint>
#include <memory>
#include <set>
#include <span>

#include "belmistrad/block_device.hpp"
#include "belmistrad/events.hpp"

namespace belmistrad {

class SideWorker;

class Mirror {
 public:
  Mirror(std::unique_ptr<BlockDevice> primary, std::unique_ptr<BlockDevice> secondary);
  Mirror(Mirror&&) noexcept;
  Mirror& operator=(Mirror&&) noexcept;
  ~Mirror();

  BlockDevice* primary() { return primary_.get(); }
  BlockDevice* secondary() { return secondary_.get(); }
  // The device every read goes to: the primary, else the secondary, else none.
  BlockDevice* read_device();
  bool degraded() const { return degraded_; }

  void set_sink(std::unique_ptr<StorageEventSink> sink);
  StorageEventSink& sink() { return *sink_; }
  void emit(const StorageEvent& event) { sink_->on_event(event); }

  VaultResult<Block> read_block(std::uint64_t n);
  // A verified write to the primary, then to the secondary.
  VaultResult<void> write_block(std::uint64_t n, const Block& data);
  // A verified write to both devices side by side, one sync latency instead of
  // two. A crash may leave the block torn on both files at once, so it is only
  // for blocks whose loss the open survives whole: a spine slot, whose loss
  // leaves the previous spine the head. When the primary fails the secondary
  // may still have taken the block.
  VaultResult<void> write_block_side_by_side(std::uint64_t n, const Block& data);
  // Writes and reads back the block on both devices without a sync: it is
  // durable after the next sync_written.
  VaultResult<void> write_block_unsynced(std::uint64_t n, const Block& data);
  // Makes blocks first .. first + count - 1 blank on both devices: each reads
  // the run in one transfer and writes zeros over the blocks that are not
  // blank yet, in one batch.
  VaultResult<void> blank_run(std::uint64_t first, std::uint64_t count);
  // Grows both devices to at least `blocks` blocks.
  VaultResult<void> extend(std::uint64_t blocks);
  // Syncs every device written since its last sync, both files side by side;
  // the blocks the secondary is behind on are copied to it first.
  VaultResult<void> sync_written();
  // Whether a sync of the primary failed since the last call (one of the
  // secondary only marks what it left in doubt).
  bool take_sync_failure();

  // Closes the secondary, sets the degraded flag and reports MirrorDegraded.
  void degrade();
  // The same without the event, for a mirror its maker runs on one file
  // from the start and has told of itself.
  void run_alone();
  // Puts a file rebuilt while the mirror ran on the other alone back beside
  // it: `file` says which of the vault's files `device` is. The mirror is
  // whole again, and the primary file serves reads.
  void rejoin(VaultFile file, std::unique_ptr<BlockDevice> device);
  // After a failed write or sync of the secondary: marks `blocks` and what
  // the secondary reports in doubt to be copied again, and keeps it.
  void secondary_failed(std::span<const std::uint64_t> blocks);
  // Blocks whose copy on the secondary is in doubt.
  std::uint64_t behind() const { return behind_.size(); }
  // Whether the secondary could serve alone after `error` of the primary: the
  // error is an I/O error or a write that did not read back, and the
  // secondary holds everything (it is behind on no block).
  bool secondary_can_stand_in(const VaultError& error);
  // Sets the failed primary aside for the rest of the session, marks the
  // mirror degraded and reports PrimaryDropped with `error`.
  void set_primary_aside(const VaultError& error);
  // Both, for a failure whose call the secondary has already taken: true
  // when the secondary now serves alone.
  bool drop_failed_primary(const VaultError& error) {
    if (!secondary_can_stand_in(error)) return false;
    set_primary_aside(error);
    return true;
  }

  // Counts a block of `file` written again from the other file's copy.
  void count_repair(VaultFile file, RepairedBlock kind);
  // Reports the repairs counted since the last report, one Repaired event per
  // file that had any; the mirror reports the rest when it is destroyed.
  void report_repairs();
  // Every repair counted since the mirror was made, reported or not.
  const RepairCounts& repairs(VaultFile file) const {
    return total_repairs_[static_cast<std::size_t>(file)];
  }

  // Runs `beside` on the mirror's worker thread (kept for the life of the
  // mirror) while the calling thread runs `here`; both have finished when it
  // returns.
  template <class Beside, class Here>
  void side_by_side(Beside& beside, Here& here) {
    run_beside([](void* f) { (*static_cast<Beside*>(f))(); }, &beside,
               [](void* f) { (*static_cast<Here*>(f))(); }, &here);
  }

 private:
  void run_beside(void (*beside)(void*), void* beside_arg, void (*here)(void*), void* here_arg);

  std::unique_ptr<BlockDevice> primary_;
  std::unique_ptr<BlockDevice> secondary_;
  // A primary set aside after it failed, kept open until the mirror goes (a
  // walk under way may still hold it).
  std::unique_ptr<BlockDevice> failed_primary_;
  std::unique_ptr<Block> scratch_;
  std::unique_ptr<Block> side_scratch_;  // the secondary's, while both are written at once
  bool degraded_ = false;
  // Copies the blocks the secondary is behind on from the primary, unsynced.
  void catch_up();

  std::set<std::uint64_t> behind_;
  bool told_behind_ = false;
  RepairCounts unreported_[2]{};
  RepairCounts total_repairs_[2]{};
  std::unique_ptr<StorageEventSink> sink_;
  std::unique_ptr<SideWorker> worker_;
};

}  // namespace belmistrad
