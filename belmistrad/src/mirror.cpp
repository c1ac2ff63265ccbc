/*
 * Keeps two block devices alike and hides the failure of one for as long as the other can serve. A
 * block the secondary misses goes into behind_, and sync_written copies it over from the primary
 * before syncing. The primary's failure is hidden only while behind_ is empty; the primary is then
 * set aside, primary_ becomes null and the secondary serves alone. If neither device can carry the
 * operation, the caller gets the primary's error. Any call that may end in secondary_failed or
 * degrade can leave secondary_ null, so it is tested again afterwards.
 */
#include "belmistrad/mirror.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "belmistrad/sealed_block.hpp"
#include "side_worker.hpp"

namespace belmistrad {

Mirror::Mirror(std::unique_ptr<BlockDevice> primary, std::unique_ptr<BlockDevice> secondary)
    : primary_(std::move(primary)),
      secondary_(std::move(secondary)),
      scratch_(std::make_unique<Block>()),
      sink_(std::make_unique<NullEventSink>()),
      worker_(std::make_unique<SideWorker>()) {}

Mirror::Mirror(Mirror&&) noexcept = default;
Mirror& Mirror::operator=(Mirror&&) noexcept = default;
Mirror::~Mirror() {
  // A moved-from mirror has no sink left and nothing to report.
  if (sink_) report_repairs();
}

// Two tallies are kept: report_repairs empties the unreported one, while the total goes on
// growing.
void Mirror::count_repair(VaultFile file, RepairedBlock kind) {
  unreported_[static_cast<std::size_t>(file)].add(kind);
  total_repairs_[static_cast<std::size_t>(file)].add(kind);
}

void Mirror::report_repairs() {
  for (VaultFile file : {VaultFile::primary, VaultFile::secondary}) {
    RepairCounts& counts = unreported_[static_cast<std::size_t>(file)];
    if (counts.total() == 0) continue;
    // The tally is emptied as it is taken, so each repair is told once.
    const RepairCounts told = std::exchange(counts, RepairCounts{});
    emit(StorageEvent::repaired(file, told));
  }
}

void Mirror::run_beside(void (*beside)(void*), void* beside_arg, void (*here)(void*),
                        void* here_arg) {
  worker_->run(beside, beside_arg, here, here_arg);
}

BlockDevice* Mirror::read_device() {
  if (primary_) return primary_.get();
  return secondary_.get();
}

void Mirror::set_sink(std::unique_ptr<StorageEventSink> sink) {
  sink_ = sink ? std::move(sink) : std::make_unique<NullEventSink>();
}

void Mirror::degrade() {
  run_alone();
  emit(StorageEvent::mirror_degraded());
}

void Mirror::run_alone() {
  secondary_.reset();
  degraded_ = true;
}

// Nothing is copied here, and behind_ is emptied, so the device handed in must already hold the
// same blocks as the one that stayed.
void Mirror::rejoin(VaultFile file, std::unique_ptr<BlockDevice> device) {
  // A mirror run alone from the mirror file holds it as its primary.
  if (file == VaultFile::primary) {
    secondary_ = std::move(primary_);
    primary_ = std::move(device);
  } else {
    secondary_ = std::move(device);
  }
  degraded_ = false;
  behind_.clear();
  told_behind_ = false;
}

// Asking can change state: a pending sync failure of the secondary is taken in first, which may
// add to behind_ or drop the device. That is why secondary_ is tested again at the end. Errors
// other than Io and WriteVerification, such as damaged content, never bring a switch.
bool Mirror::secondary_can_stand_in(const VaultError& error) {
  if (!primary_ || !secondary_) return false;
  if (error.kind != VaultErrorKind::Io && error.kind != VaultErrorKind::WriteVerification) {
    return false;
  }
  if (secondary_->take_sync_failure()) secondary_failed({});
  return secondary_ && behind_.empty();
}

void Mirror::set_primary_aside(const VaultError& error) {
  // The device is kept rather than destroyed, and with primary_ null read_device falls through to
  // the secondary.
  failed_primary_ = std::move(primary_);
  degraded_ = true;
  emit(StorageEvent::primary_dropped(error.message()));
}

VaultResult<Block> Mirror::read_block(std::uint64_t n) {
  BlockDevice* device = read_device();
  if (!device) return std::unexpected(VaultError::corrupt(kNoDevices));
  auto block = device->read_block(n);
  if (block || device != primary_.get() || !secondary_can_stand_in(block.error())) return block;
  // The secondary has to deliver the block before the primary is set aside; if both fail, both
  // stay in place and the primary's error is returned.
  auto other = secondary_->read_block(n);
  if (!other) return block;
  set_primary_aside(block.error());
  return other;
}

VaultResult<void> Mirror::write_block(std::uint64_t n, const Block& data) {
  if (!primary_) {
    if (!secondary_) return std::unexpected(VaultError::corrupt(kNoDevices));
    return secondary_->write_verified(n, data, *scratch_);
  }
  if (auto r = primary_->write_verified(n, data, *scratch_); !r) {
    // The secondary is written only when it can go on alone.
    if (!secondary_can_stand_in(r.error())) return r;
    if (!secondary_->write_verified(n, data, *scratch_)) {
      // Neither device took the block for certain, so it is noted as behind and the secondary
      // cannot stand in until it is copied.
      secondary_failed({&n, 1});
      return r;
    }
    set_primary_aside(r.error());
    return {};
  }
  if (secondary_ && !secondary_->write_verified(n, data, *scratch_)) secondary_failed({&n, 1});
  return {};
}

VaultResult<void> Mirror::write_block_side_by_side(std::uint64_t n, const Block& data) {
  if (!primary_ || !secondary_) return write_block(n, data);
  // Both writes run at the same time and each needs its own scratch block; the second is made on
  // first use.
  if (!side_scratch_) side_scratch_ = std::make_unique<Block>();
  VaultResult<void> on_primary;
  VaultResult<void> on_secondary;
  auto beside = [&] { on_secondary = secondary_->write_verified(n, data, *side_scratch_); };
  auto here = [&] { on_primary = primary_->write_verified(n, data, *scratch_); };
  side_by_side(beside, here);
  // Noted before the primary's result is judged, so that a secondary which missed this block
  // already counts as behind.
  if (!on_secondary) secondary_failed({&n, 1});
  if (!on_primary && !drop_failed_primary(on_primary.error())) return on_primary;
  return {};
}

// Follows the same failure rules as write_block, but leaves the blocks unsynced; sync_written has
// to follow before they can be relied on to last.
VaultResult<void> Mirror::write_block_unsynced(std::uint64_t n, const Block& data) {
  const BatchEntry entry{n, &data};
  if (!primary_) {
    if (!secondary_) return std::unexpected(VaultError::corrupt(kNoDevices));
    return secondary_->write_batch_unsynced({&entry, 1});
  }
  if (auto r = primary_->write_batch_unsynced({&entry, 1}); !r) {
    if (!secondary_can_stand_in(r.error())) return r;
    if (!secondary_->write_batch_unsynced({&entry, 1})) {
      secondary_failed({&n, 1});
      return r;
    }
    set_primary_aside(r.error());
    return {};
  }
  if (secondary_ && !secondary_->write_batch_unsynced({&entry, 1})) secondary_failed({&n, 1});
  return {};
}

namespace {

// Blocks blank_run reads in one transfer.
constexpr std::uint64_t kBlankRun = 256;

// Reads the range in pieces and writes only the blocks that are not blank yet, in one batch at the
// end. A count of 600 is read as 256, 256 and 88 blocks, and a range already blank causes no
// write.
VaultResult<void> blank_on(BlockDevice& device, std::uint64_t first, std::uint64_t count) {
  // Every batch entry points at this one zero block, so the list needs no block storage of its
  // own.
  static const Block zero{};
  std::vector<Block> run(static_cast<std::size_t>(std::min(count, kBlankRun)));
  std::vector<BatchEntry> writes;
  for (std::uint64_t at = first; at < first + count; at += run.size()) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(run.size(), first + count - at));
    if (auto r = device.read_blocks_into(at, std::span<Block>(run).first(n)); !r) return r;
    for (std::size_t i = 0; i < n; ++i) {
      if (!is_blank(run[i])) writes.push_back({at + i, &zero});
    }
  }
  if (writes.empty()) return {};
  return device.write_batch(writes);
}

}  // namespace

VaultResult<void> Mirror::blank_run(std::uint64_t first, std::uint64_t count) {
  if (count == 0) return {};
  if (!primary_) {
    if (!secondary_) return std::unexpected(VaultError::corrupt(kNoDevices));
    return blank_on(*secondary_, first, count);
  }
  VaultResult<void> on_primary;
  VaultResult<void> on_secondary;
  if (secondary_) {
    auto beside = [&] { on_secondary = blank_on(*secondary_, first, count); };
    auto here = [&] { on_primary = blank_on(*primary_, first, count); };
    side_by_side(beside, here);
  } else {
    on_primary = blank_on(*primary_, first, count);
  }
  if (!on_secondary) {
    // Which blocks of the run were reached is not known, so the whole run is marked behind.
    std::vector<std::uint64_t> run(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) run[i] = first + i;
    secondary_failed(run);
  }
  if (!on_primary && !drop_failed_primary(on_primary.error())) return on_primary;
  return {};
}

VaultResult<void> Mirror::extend(std::uint64_t blocks) {
  if (!primary_) {
    if (!secondary_) return std::unexpected(VaultError::corrupt(kNoDevices));
    return secondary_->extend(blocks);
  }
  if (auto r = primary_->extend(blocks); !r) {
    if (!secondary_can_stand_in(r.error()) || !secondary_->extend(blocks)) return r;
    set_primary_aside(r.error());
    return {};
  }
  // behind_ can note missed blocks but not a missed length, so a secondary that fails to grow is
  // dropped at once.
  if (secondary_ && !secondary_->extend(blocks)) degrade();
  return {};
}

VaultResult<void> Mirror::sync_written() {
  if (!primary_) return secondary_ ? secondary_->sync_written() : VaultResult<void>{};
  // Catching up comes first so that the sync below also covers the blocks just copied. It may drop
  // the secondary, hence the fresh tests that follow.
  if (secondary_ && !behind_.empty()) catch_up();
  VaultResult<void> on_primary;
  VaultResult<void> on_secondary;
  if (secondary_ && primary_->has_unsynced() && secondary_->has_unsynced()) {
    auto beside = [&] { on_secondary = secondary_->sync_written(); };
    auto here = [&] { on_primary = primary_->sync_written(); };
    side_by_side(beside, here);
  } else {
    on_primary = primary_->sync_written();
    if (secondary_) on_secondary = secondary_->sync_written();
  }
  if (!on_secondary) {
    secondary_failed({});
  } else if (secondary_ && behind_.empty()) {
    // The secondary is whole again, so the next time it falls behind is announced anew.
    told_behind_ = false;
  }
  if (!on_primary && !drop_failed_primary(on_primary.error())) return on_primary;
  return {};
}

// Returns true only for a failure the mirror could not absorb: one of a device serving alone, or
// one of the primary that the secondary cannot replace.
bool Mirror::take_sync_failure() {
  if (!primary_) return secondary_ && secondary_->take_sync_failure();
  if (secondary_ && secondary_->take_sync_failure()) secondary_failed({});
  if (!primary_->take_sync_failure()) return false;
  return !drop_failed_primary(VaultError::io("a sync of the primary failed"));
}

namespace {

// Blocks the secondary may be behind on before it is dropped, and blocks
// copied to it in one batch while it catches up.
constexpr std::size_t kBehindLimit = 16384;
constexpr std::size_t kCatchUpRun = 256;

}  // namespace

// Callers pass the blocks they know were missed, or none after a failed sync; the blocks the
// device itself holds in doubt are added here.
void Mirror::secondary_failed(std::span<const std::uint64_t> blocks) {
  if (!secondary_) return;
  (void)secondary_->take_sync_failure();
  behind_.insert(blocks.begin(), blocks.end());
  for (std::uint64_t n : secondary_->take_in_doubt()) behind_.insert(n);
  // Exactly 16384 blocks behind is still tolerated; one more drops the secondary.
  if (behind_.size() > kBehindLimit) {
    behind_.clear();
    told_behind_ = false;
    degrade();
    return;
  }
  // Told once per spell of being behind, however many failures follow.
  if (!std::exchange(told_behind_, true)) emit(StorageEvent::mirror_behind(behind_.size()));
}

// Copies the missed blocks from the primary in batches: 600 blocks go as 256, 256 and 88. A failed
// read or write ends the work early and leaves the remaining blocks in behind_ for a later sync.
void Mirror::catch_up() {
  // The entries point into this vector, so it is sized once and must not grow while a batch is
  // being built.
  std::vector<Block> copies(std::min(kCatchUpRun, behind_.size()));
  std::vector<BatchEntry> entries;
  while (!behind_.empty()) {
    entries.clear();
    for (auto it = behind_.begin(); it != behind_.end() && entries.size() < copies.size(); ++it) {
      if (!primary_->read_block_into(*it, copies[entries.size()])) return;
      entries.push_back({*it, &copies[entries.size()]});
    }
    if (!secondary_->write_batch_unsynced(entries)) {
      secondary_failed({});
      return;
    }
    // Blocks leave the set only after their batch was written, so a failure never loses track of
    // one.
    for (const BatchEntry& e : entries) behind_.erase(e.block);
  }
}

}  // namespace belmistrad
