#include "belmistrad/mirror.hpp"

#include "side_by_side.hpp"

namespace belmistrad {

Mirror::Mirror(std::unique_ptr<BlockDevice> primary, std::unique_ptr<BlockDevice> secondary)
    : primary_(std::move(primary)),
      secondary_(std::move(secondary)),
      scratch_(std::make_unique<Block>()),
      sink_(std::make_unique<NullEventSink>()) {}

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
    run_side_by_side(beside, here);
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
