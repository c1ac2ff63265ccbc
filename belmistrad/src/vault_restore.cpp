/*
 * Rebuilds one file of the pair from the other through repeated calls to step, which first settle
 * the core, then plan a block list, copy it in portions and finish. A null src_ means no plan is
 * made yet, and next_ marks how much of the list is copied. Writes the vault makes meanwhile are
 * tracked on the source and caught up at the end.
 */
#include "vault_restore.hpp"

#include <algorithm>

#include "geometry.hpp"
#include "vault_core.hpp"

namespace belmistrad {

// src_ belongs to the mirror, which must still hold it here; after a finished restore it is null
// and tracking is already off.
BackgroundRestore::~BackgroundRestore() {
  if (src_) src_->track_writes(false);
}

VaultResult<void> BackgroundRestore::plan(VaultCore& core) {
  src_ = core.mirror().read_device();
  if (!src_) return std::unexpected(VaultError::corrupt(kNoDevices));
  src_->track_writes(true);
  // Live and furrow positions count from the tract start, while the devices count from block 0.
  const std::uint64_t start = core.tract().start;
  blocks_.reserve(core.live().size() + core.furrows().size() + 1);
  for (const auto& [pos, seal] : core.live()) blocks_.push_back(start + pos);
  for (const std::uint64_t pos : core.furrows()) blocks_.push_back(start + pos);
  if (const auto& head = core.ring().head(); head && head->hamt != Seal{}) {
    blocks_.push_back(start + head->hamtat);
  }
  // The index root may be in the live map too; a duplicate would be copied and counted twice.
  std::sort(blocks_.begin(), blocks_.end());
  blocks_.erase(std::unique(blocks_.begin(), blocks_.end()), blocks_.end());
  if (dst_->length_blocks() < src_->length_blocks()) {
    if (auto r = dst_->extend(src_->length_blocks()); !r) return r;
  }
  told_.emplace(&core.mirror().sink(), file_,
                blocks_.size() + ring_slots(kDefaultRing) + kRootSlots);
  return {};
}

VaultResult<void> BackgroundRestore::finish(VaultCore& core) {
  // The vault may have grown its file since the plan, so the lengths are compared again.
  if (dst_->length_blocks() < src_->length_blocks()) {
    if (auto r = dst_->extend(src_->length_blocks()); !r) return r;
  }
  auto spines = source_spines(*src_, *dst_);
  if (!spines) return std::unexpected(spines.error());
  // What the vault wrote since the plan, but the spine blocks of the band
  // and the root slots, which go last.
  const std::uint64_t band = spines->probe.base;
  std::vector<std::uint64_t> written = src_->take_tracked();
  // A spine copied this early could name blocks the file does not hold yet.
  std::erase_if(written, [&](std::uint64_t b) {
    return b < kRootSlots || (b >= band && b < band + ring_slots(kDefaultRing)) ||
           b >= src_->length_blocks();
  });
  std::sort(written.begin(), written.end());
  written.erase(std::unique(written.begin(), written.end()), written.end());
  // These may lie where the copy has written already: compared.
  if (auto n = copy_and_sync(*src_, *dst_, written, nullptr, {.read_back = false}); !n) {
    return std::unexpected(n.error());
  }
  // The root slots and the band's spines are still as the file was found.
  if (auto n = copy_spines(*src_, *dst_, *spines, &*told_, blank_from_); !n) {
    return std::unexpected(n.error());
  }
  told_->finish();
  src_->track_writes(false);
  src_ = nullptr;
  core.mirror().rejoin(file_, std::move(dst_));
  return {};
}

VaultResult<bool> BackgroundRestore::step(VaultCore& core, std::uint64_t budget,
                                          std::int64_t now) {
  if (!core.settled()) {
    auto s = core.settle(budget, now);
    if (!s) return std::unexpected(s.error());
    return false;
  }
  // Blocks appended for changes not committed yet were written before the
  // plan could keep them.
  if (core.has_pending()) return false;
  if (!src_) {
    if (auto r = plan(core); !r) return std::unexpected(r.error());
    return false;
  }
  // With 150 blocks and a budget of 64, three steps copy 64, 64 and 22, and a fourth finishes. A
  // budget of 0 still copies one block, and a failed copy leaves next_ in place.
  if (next_ < blocks_.size()) {
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(budget, 1), blocks_.size() - next_));
    auto copied = copy_differing(*src_, *dst_,
                                 std::span<const std::uint64_t>(blocks_).subspan(next_, n),
                                 &*told_, {.blank_from = blank_from_, .read_back = false});
    if (!copied) return std::unexpected(copied.error());
    next_ += n;
    return false;
  }
  if (auto r = finish(core); !r) return std::unexpected(r.error());
  // The mirror now has the device, so no further step may follow.
  return true;
}

}  // namespace belmistrad
