// The deferred open: the head's index is read after the open, a budget at a
// time, while the vault already serves. Until that walk is done the live map
// lacks the blocks the head named; what keeps them safe meanwhile is the
// head's reap cursor (every block it names lies between the cursor and the
// plow, and appends go only past the plow), and no reap runs before the walk
// is done.

#include <algorithm>

#include "mirror_read.hpp"
#include "vault_core.hpp"

namespace belmistrad {

// Blocks of one stretch the platform is asked to read ahead: the walk goes
// depth first over blocks spread through the whole region, so the region is
// brought in order, ahead of it, rather than block by block as it is met.
constexpr std::uint64_t kHintStretch = 1024;
// Pointers a step may read for each stretch read ahead: small steps, taken
// while requests are being served, ask for little, so that the reads of
// those requests do not queue behind the read-ahead.
constexpr std::uint64_t kHintEvery = 128;

VaultResult<bool> VaultCore::open_deferred(const SpineBlock& head) {
  // Spines with a count of values are this engine's, whose reap cursor is
  // never past a block the spine's index names.
  if (!head.keys || !head.reap || *head.reap > head.plow || head.plow - *head.reap > head.tract) {
    return false;
  }
  // The top block must read whole (from either file): damage there is the
  // ordinary open's to judge.
  auto a = access();
  const StoredPtr top = index_.root.pointer();
  auto block = read_index_block(a, top);
  if (!block || !*block) return false;
  tract_.reap = *head.reap;
  keys_ = *head.keys;
  // The first step reads ahead at once, whatever its budget.
  scan_.emplace(OpenScan{SteppedRepairWalk(top, tract_.start, head.tract), *head.keys, head.live,
                         {}, *head.reap, head.plow, kHintEvery});
  return true;
}

void VaultCore::hint_scan_stretch(std::uint64_t budget) {
  BlockDevice* device = mirror().read_device();
  const std::uint64_t length = tract_.length;
  if (!device || scan_->hinted >= scan_->end || length == 0) return;
  constexpr std::uint64_t kMostCredit = 64 * kHintEvery;
  scan_->credit = budget >= kMostCredit ? kMostCredit : std::min(scan_->credit + budget, kMostCredit);
  const std::uint64_t stretches = scan_->credit / kHintEvery;
  if (stretches == 0) return;
  scan_->credit -= stretches * kHintEvery;
  const std::uint64_t n = std::min(stretches * kHintStretch, scan_->end - scan_->hinted);
  const std::uint64_t first = scan_->hinted % length;
  const std::uint64_t before_wrap = std::min(n, length - first);
  device->will_read(tract_.start + first, before_wrap);
  if (n > before_wrap) device->will_read(tract_.start, n - before_wrap);
  scan_->hinted += n;
}

VaultResult<SettleStep> VaultCore::settle(std::uint64_t budget, std::int64_t now) {
  SettleStep out;
  if (!scan_) {
    out.done = true;
    return out;
  }
  hint_scan_stretch(budget);
  auto done = scan_->walk.step(mirror(), budget);
  if (!done) return std::unexpected(done.error());
  if (!*done) return out;
  RepairReport found;
  if (auto r = finish_scan(now, found); !r) return std::unexpected(r.error());
  out.done = true;
  out.found = std::move(found);
  return out;
}

VaultResult<void> VaultCore::settle_all(std::int64_t now) {
  while (scan_) {
    auto step = settle(UINT64_MAX, now);
    if (!step) return std::unexpected(step.error());
  }
  return {};
}

VaultResult<void> VaultCore::finish_scan(std::int64_t now, RepairReport& found) {
  WalkResult& walk = scan_->walk.result();
  for (const StoredPtr& p : walk.reachable) {
    auto gone = scan_->retired.find(p.pos);
    if (gone != scan_->retired.end() && gone->second == p.seal) continue;
    live_.try_emplace(p.pos, p.seal);
  }
  found.values_lost = scan_->keys > walk.leaves ? scan_->keys - walk.leaves : 0;
  for (const StalePointer& s : walk.stale) prunes_.push_back({s.route, {s.pos, s.seal}});
  for (const DanglingPointer& d : walk.dangling) prunes_.push_back({d.route, {d.pos, d.seal}});
  found.stale = std::move(walk.stale);
  found.dangling = std::move(walk.dangling);
  keys_ = keys_ > found.values_lost ? keys_ - found.values_lost : 0;
  scan_.reset();
  mirror().report_repairs();
  // The live map is whole: the oldest live block fixes the reap cursor.
  tract_.reap = std::max(tract_.reap, reap_over_live(tract_.plow, tract_.length));
  if (prunes_.empty()) return {};
  // The cut is durable at once when nothing else is pending; else it goes
  // with the caller's commit (and is cut again should that batch be dropped).
  if (!has_pending()) {
    if (commit(now)) return {};
  }
  return apply_prunes();
}

VaultResult<void> VaultCore::apply_prunes() {
  auto a = access();
  for (const auto& [route, ptr] : prunes_) {
    auto r = index_.unlink_at(a, index_.root, 0, route, ptr);
    if (!r) return std::unexpected(r.error());
    index_.root = *r;
  }
  return {};
}

}  // namespace belmistrad
