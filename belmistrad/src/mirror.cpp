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
  if (sink_) report_repairs();
}

void Mirror::count_repair(VaultFile file, RepairedBlock kind) {
  unreported_[static_cast<std::size_t>(file)].add(kind);
  total_repairs_[static_cast<std::size_t>(file)].add(kind);
}

void Mirror::report_repairs() {
  for (VaultFile file : {VaultFile::primary, VaultFile::secondary}) {
    RepairCounts& counts = unreported_[static_cast<std::size_t>(file)];
    if (counts.total() == 0) continue;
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
  secondary_.reset();
  degraded_ = true;
  emit(StorageEvent::mirror_degraded());
}

VaultResult<Block> Mirror::read_block(std::uint64_t n) {
  BlockDevice* device = read_device();
  if (!device) return std::unexpected(VaultError::corrupt(kNoDevices));
  return device->read_block(n);
}

VaultResult<void> Mirror::write_block(std::uint64_t n, const Block& data) {
  if (!primary_) {
    if (!secondary_) return std::unexpected(VaultError::corrupt(kNoDevices));
    return secondary_->write_verified(n, data, *scratch_);
  }
  if (auto r = primary_->write_verified(n, data, *scratch_); !r) return r;
  if (secondary_ && !secondary_->write_verified(n, data, *scratch_)) degrade();
  return {};
}

VaultResult<void> Mirror::write_block_side_by_side(std::uint64_t n, const Block& data) {
  if (!primary_ || !secondary_) return write_block(n, data);
  if (!side_scratch_) side_scratch_ = std::make_unique<Block>();
  VaultResult<void> on_primary;
  VaultResult<void> on_secondary;
  auto beside = [&] { on_secondary = secondary_->write_verified(n, data, *side_scratch_); };
  auto here = [&] { on_primary = primary_->write_verified(n, data, *scratch_); };
  side_by_side(beside, here);
  if (!on_primary) return on_primary;
  if (!on_secondary) degrade();
  return {};
}

namespace {

// Blocks blank_run reads in one transfer.
constexpr std::uint64_t kBlankRun = 256;

VaultResult<void> blank_on(BlockDevice& device, std::uint64_t first, std::uint64_t count) {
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
  if (!on_primary) return on_primary;
  if (!on_secondary) degrade();
  return {};
}

VaultResult<void> Mirror::extend(std::uint64_t blocks) {
  if (!primary_) {
    if (!secondary_) return std::unexpected(VaultError::corrupt(kNoDevices));
    return secondary_->extend(blocks);
  }
  if (auto r = primary_->extend(blocks); !r) return r;
  if (secondary_ && !secondary_->extend(blocks)) degrade();
  return {};
}

VaultResult<void> Mirror::sync_written() {
  if (!primary_) return secondary_ ? secondary_->sync_written() : VaultResult<void>{};
  VaultResult<void> on_primary;
  VaultResult<void> on_secondary;
  if (secondary_ && primary_->has_unsynced() && secondary_->has_unsynced()) {
    auto beside = [&] { on_secondary = secondary_->sync_written(); };
    auto here = [&] { on_primary = primary_->sync_written(); };
    side_by_side(beside, here);
  } else {
    on_primary = primary_->sync_written();
    if (on_primary && secondary_) on_secondary = secondary_->sync_written();
  }
  if (!on_primary) return on_primary;
  if (!on_secondary) degrade();
  return {};
}

bool Mirror::take_sync_failure() {
  bool failed = primary_ && primary_->take_sync_failure();
  if (secondary_ && secondary_->take_sync_failure()) failed = true;
  return failed;
}

}  // namespace belmistrad
