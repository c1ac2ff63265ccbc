#include "belmistrad/heal.hpp"

#include <algorithm>
#include <optional>

#include "base/format.hpp"
#include "geometry.hpp"
#include "hamt_walk.hpp"
#include "heal_device.hpp"
#include "open_order.hpp"
#include "root_record.hpp"

namespace belmistrad {
namespace {

constexpr std::uint64_t kBandSlots = 256;

struct BandScan {
  bool found = false;
  std::uint64_t gen = 0;
  std::uint64_t slot = 0;
  std::uint64_t tract = 0;
};

// Linear scan of up to 256 slots from `base`, keeping the highest gen.
VaultResult<BandScan> scan_band(BlockDevice& device, std::uint64_t base) {
  BandScan out;
  if (base >= device.length_blocks()) return out;
  const std::uint64_t n = std::min(kBandSlots, device.length_blocks() - base);
  for (std::uint64_t i = 0; i < n; ++i) {
    auto block = device.read_block(base + i);
    if (!block) return std::unexpected(block.error());
    auto slot = read_spine_slot(*block, i, true, kDefaultRing);
    auto* spine = std::get_if<SpineBlock>(&slot);
    if (spine && (!out.found || spine->gen > out.gen)) out = {true, spine->gen, i, spine->tract};
  }
  return out;
}

std::uint64_t geometry_blocks(std::uint64_t tract_start, std::uint64_t tract) {
  return tract > UINT64_MAX - tract_start ? UINT64_MAX : tract_start + tract;
}

}  // namespace

// Blocks one transfer of the copy covers.
constexpr std::uint64_t kCopyRun = 1024;

// Writes src's copy of each of `blocks` (ascending, no repeats) over dst's
// where the two differ, reading both files in runs (dst only below
// `into.blank_from`) and writing without a sync; gives the number of those
// blocks written. Within a run the stretch from its first differing block to
// its last goes out as one transfer, the source's blocks between them
// included (blocks no state of the source names, so any copy of them will
// do): a lost file is rebuilt in long sequential writes, a file that differs
// in a few blocks gets little more.
VaultResult<std::uint64_t> copy_differing(BlockDevice& src, BlockDevice& dst,
                                          std::span<const std::uint64_t> blocks,
                                          RestoreProgress* progress, CopyInto into) {
  static const Block kBlank{};
  std::vector<Block> a;
  std::vector<Block> b;
  std::vector<BatchEntry> entries;
  std::uint64_t written = 0;
  for (std::size_t i = 0; i < blocks.size();) {
    const std::uint64_t first = blocks[i];
    std::size_t j = i;
    while (j + 1 < blocks.size() && blocks[j + 1] - first < kCopyRun) ++j;
    const std::size_t n = static_cast<std::size_t>(blocks[j] - first + 1);
    const std::size_t known =
        first >= into.blank_from ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, into.blank_from - first));
    a.resize(n);
    b.resize(known);
    if (auto r = src.read_blocks_into(first, a); !r) return std::unexpected(r.error());
    if (known != 0) {
      if (auto r = dst.read_blocks_into(first, b); !r) return std::unexpected(r.error());
    }
    std::optional<std::size_t> lo;
    std::size_t hi = 0;
    for (std::size_t k = i; k <= j; ++k) {
      const std::size_t at = static_cast<std::size_t>(blocks[k] - first);
      if (a[at] == (at < known ? b[at] : kBlank)) continue;
      if (!lo) lo = at;
      hi = at;
      ++written;
    }
    if (progress) progress->add(j - i + 1);
    i = j + 1;
    if (!lo) continue;
    entries.clear();
    for (std::size_t at = *lo; at <= hi; ++at) entries.push_back({first + at, &a[at]});
    auto w = into.read_back ? dst.write_batch_unsynced(entries) : dst.write_copy_unsynced(entries);
    if (!w) return std::unexpected(w.error());
  }
  return written;
}

VaultResult<std::uint64_t> copy_and_sync(BlockDevice& src, BlockDevice& dst,
                                         std::span<const std::uint64_t> blocks,
                                         RestoreProgress* progress, CopyInto into) {
  auto n = copy_differing(src, dst, blocks, progress, into);
  if (!n) return n;
  if (auto r = dst.sync_written(); !r) return std::unexpected(r.error());
  return n;
}

VaultResult<SpineSlot> DeviceRing::read_slot(std::uint64_t slot) {
  if (!device_) return std::unexpected(VaultError::corrupt(kNoDevices));
  auto block = device_->read_block(base_ + slot);
  if (!block) return std::unexpected(block.error());
  return read_spine_slot(*block, slot, true, ring_);
}

VaultResult<std::optional<RingHead>> DeviceRing::find_head(std::uint64_t lo, std::uint64_t hi) {
  return search_head([this](std::uint64_t slot) { return read_slot(slot); }, lo, hi);
}

namespace {

// The newest spine on `device` among the bands the root records name (each
// record's current and previous band), or, with no record, in the legacy ring
// and in the first band of the engine's format (whose only record was lost).
VaultResult<ProbeResult> probe_bands(BlockDevice& device, std::span<const RootRecord> roots) {
  struct Band {
    std::uint64_t base;
    std::uint64_t tract_start;
    bool banded;
  };
  std::vector<Band> bands;
  auto add = [&bands](std::uint64_t base, std::uint64_t start, bool banded) {
    for (const Band& b : bands) {
      if (b.base == base && b.tract_start == start) return;
    }
    bands.push_back({base, start, banded});
  };
  for (const RootRecord& r : roots) {
    const std::uint64_t start = banded_tract_start(r.band, r.ring);
    add(r.at, start, true);
    add(r.was, start, true);
  }
  if (roots.empty()) {
    add(0, legacy_tract_start(kDefaultRing), false);
    const RootRecord young = format_root();
    add(young.at, banded_tract_start(young.band, young.ring), true);
  }
  ProbeResult out;
  for (const Band& band : bands) {
    auto scan = scan_band(device, band.base);
    if (!scan) return std::unexpected(scan.error());
    if (!scan->found || (out.found && scan->gen <= out.gen)) continue;
    out.found = true;
    out.gen = scan->gen;
    out.slot = scan->slot;
    out.base = band.base;
    out.has_root = band.banded;
    out.tract_start = band.tract_start;
    out.needed = geometry_blocks(band.tract_start, scan->tract);
  }
  if (!out.found && !bands.empty()) {
    out.base = bands.front().base;
    out.has_root = bands.front().banded;
    out.tract_start = bands.front().tract_start;
  }
  return out;
}

// The root records of both files of a pair.
VaultResult<std::vector<RootRecord>> pair_roots(BlockDevice& a, BlockDevice& b) {
  std::vector<RootRecord> roots;
  for (BlockDevice* device : {&a, &b}) {
    auto r = read_roots(*device);
    if (!r) return std::unexpected(r.error());
    roots.insert(roots.end(), r->begin(), r->end());
  }
  return roots;
}

// The root slots of `src` that hold a valid record: a damaged slot is never
// copied over the other file's.
VaultResult<std::vector<std::uint64_t>> valid_root_slots(BlockDevice& src) {
  std::vector<std::uint64_t> slots;
  const std::uint64_t n = std::min<std::uint64_t>(kRootSlots, src.length_blocks());
  for (std::uint64_t s = 0; s < n; ++s) {
    auto block = src.read_block(s);
    if (!block) return std::unexpected(block.error());
    auto record = read_root_slot(*block, s);
    if (record && record->ring == kDefaultRing) slots.push_back(s);
  }
  return slots;
}

}  // namespace

VaultResult<ProbeResult> probe_device(BlockDevice& device) {
  auto roots = read_roots(device);
  if (!roots) return std::unexpected(roots.error());
  return probe_bands(device, *roots);
}

VaultResult<IndexBlock> read_device_tract_block(BlockDevice* device, std::uint64_t tract_start,
                                                std::uint64_t tract_length, const StoredPtr& ptr) {
  return read_tract_block(device, tract_start, tract_length, ptr);
}

VaultResult<void> walk_device_index(const StoredPtr& root, std::uint64_t tract_start,
                                    std::uint64_t tract_length, BlockDevice& device,
                                    std::vector<StoredPtr>& reachable) {
  auto walk = collect_reachable_on(&device, tract_start, tract_length, root);
  if (!walk) return std::unexpected(walk.error());
  reachable.insert(reachable.end(), walk->reachable.begin(), walk->reachable.end());
  return {};
}

VaultResult<SourceSpines> source_spines(BlockDevice& src, BlockDevice& dst) {
  auto roots = pair_roots(src, dst);
  if (!roots) return std::unexpected(roots.error());
  auto probe = probe_bands(src, *roots);
  if (!probe) return std::unexpected(probe.error());
  SourceSpines out;
  out.probe = *probe;
  DeviceRing ring(&src, probe->base, kDefaultRing);
  auto head = ring.find_head(0, kBandSlots - 1);
  if (!head) return std::unexpected(head.error());
  out.head = *head;
  const std::uint64_t head_slot = out.head ? out.head->slot : kBandSlots - 1;
  for (std::uint64_t k = 1; k <= kBandSlots; ++k) {
    const std::uint64_t slot = (head_slot + k) % kBandSlots;
    if (slot != head_slot || !out.head) out.older.push_back(probe->base + slot);
  }
  if (probe->has_root) {
    auto slots = valid_root_slots(src);
    if (!slots) return std::unexpected(slots.error());
    out.root_slots = std::move(*slots);
  }
  return out;
}

VaultResult<std::uint64_t> copy_spines(BlockDevice& src, BlockDevice& dst,
                                       const SourceSpines& spines, RestoreProgress* progress,
                                       std::uint64_t blank_from) {
  const CopyInto into{.blank_from = blank_from};
  std::uint64_t written = 0;
  for (const std::uint64_t block : spines.older) {
    auto n = copy_differing(src, dst, std::span<const std::uint64_t>(&block, 1), progress, into);
    if (!n) return std::unexpected(n.error());
    written += *n;
  }
  if (!spines.root_slots.empty()) {
    auto n = copy_differing(src, dst, spines.root_slots, progress, into);
    if (!n) return std::unexpected(n.error());
    written += *n;
  }
  if (auto r = dst.sync_written(); !r) return std::unexpected(r.error());
  if (spines.head) {
    const std::uint64_t block = spines.probe.base + spines.head->slot;
    auto n = copy_and_sync(src, dst, std::span<const std::uint64_t>(&block, 1), progress, into);
    if (!n) return std::unexpected(n.error());
    written += *n;
  }
  return written;
}

// The copy goes in an order a crash cannot turn into a claim: first the
// tract blocks the source's head reaches, synced; then the older spine slots
// (oldest first) and the root slots, synced; the head spine last. Until its
// head spine lands, the destination still names its own older state, and the
// next open heals it again.
VaultResult<ReplicationCounts> replicate_device(BlockDevice& src, BlockDevice& dst,
                                                StorageEventSink* progress, VaultFile dst_file,
                                                std::optional<std::uint64_t> dst_found) {
  // What dst holds past the length it was found at (or has now) is blank.
  const std::uint64_t blank_from = std::min(dst.length_blocks(), dst_found.value_or(UINT64_MAX));
  if (dst.length_blocks() < src.length_blocks()) {
    if (auto r = dst.extend(src.length_blocks()); !r) return std::unexpected(r.error());
  }
  auto spines = source_spines(src, dst);
  if (!spines) return std::unexpected(spines.error());
  ReplicationCounts counts;
  std::vector<std::uint64_t> blocks;  // the tract blocks the head reaches
  if (spines->head && spines->head->spine.hamt != Seal{}) {
    const SpineBlock& spine = spines->head->spine;
    const std::uint64_t start = spines->probe.tract_start;
    std::vector<StoredPtr> reachable;
    src.will_read(start, spine.tract);
    if (auto r = walk_device_index({spine.hamtat, spine.hamt}, start, spine.tract, src, reachable);
        !r) {
      return std::unexpected(r.error());
    }
    blocks.reserve(reachable.size());
    for (const StoredPtr& p : reachable) blocks.push_back(start + p.pos);
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  }
  RestoreProgress told(progress, dst_file, blocks.size() + spines->blocks());
  if (!blocks.empty()) {
    auto n = copy_and_sync(src, dst, blocks, &told, {.blank_from = blank_from, .read_back = false});
    if (!n) return std::unexpected(n.error());
    counts.tract_blocks = *n;
  }
  auto n = copy_spines(src, dst, *spines, &told, blank_from);
  if (!n) return std::unexpected(n.error());
  counts.spine_blocks = *n;
  told.finish();
  return counts;
}

VaultResult<HealDirection> heal_direction(BlockDevice& primary, const ProbeResult& p,
                                          BlockDevice& secondary, const ProbeResult& s,
                                          std::optional<FoundLengths> found) {
  const std::uint64_t p_length = found ? found->primary : primary.length_blocks();
  const std::uint64_t s_length = found ? found->secondary : secondary.length_blocks();
  if (p.found && s.found && p.base == s.base && p.gen == s.gen && p.slot == s.slot &&
      p_length == s_length) {
    auto a = primary.read_block(p.base + p.slot);
    if (!a) return std::unexpected(a.error());
    auto b = secondary.read_block(s.base + s.slot);
    if (!b) return std::unexpected(b.error());
    if (*a == *b) return HealDirection::none;
  }
  if ((!p.found && s.found) || (p.found && s.found && p.gen < s.gen)) {
    return HealDirection::secondary_to_primary;
  }
  // Of two files at one generation, one cut short of the committed geometry
  // is the damaged one.
  if (p.found && s.found && p.gen == s.gen && p_length < p.needed && s_length >= s.needed) {
    return HealDirection::secondary_to_primary;
  }
  return HealDirection::primary_to_secondary;
}

VaultResult<HealDirection> divergence(BlockDevice& primary, BlockDevice& secondary,
                                      std::optional<FoundLengths> found) {
  // Both files are probed in every band either file's root records name: a
  // root slot damaged on one file must not hide that file's newer spines.
  auto roots = pair_roots(primary, secondary);
  if (!roots) return std::unexpected(roots.error());
  auto p = probe_bands(primary, *roots);
  if (!p) return std::unexpected(p.error());
  auto s = probe_bands(secondary, *roots);
  if (!s) return std::unexpected(s.error());
  return heal_direction(primary, *p, secondary, *s, found);
}

HealOutcome heal_mirror(BlockDevice& primary, BlockDevice& secondary,
                        StorageEventSink* progress, std::optional<FoundLengths> found) {
  HealOutcome out;
  auto direction = divergence(primary, secondary, found);
  if (!direction) {
    out.error = direction.error();
    return out;
  }
  out.direction = *direction;
  if (out.direction == HealDirection::none) return out;
  auto counts = out.direction == HealDirection::secondary_to_primary
                    ? replicate_device(secondary, primary, progress, VaultFile::primary,
                                       found ? std::optional(found->primary) : std::nullopt)
                    : replicate_device(primary, secondary, progress, VaultFile::secondary,
                                       found ? std::optional(found->secondary) : std::nullopt);
  if (!counts) {
    out.error = counts.error();
    return out;
  }
  out.counts = *counts;
  return out;
}

std::optional<std::string> HealOutcome::log_line() const {
  if (error) {
    return base::format(
        "yelb: mirror replicate failed ({}) \u2014 skipping the heal, the open path decides",
        error->message());
  }
  if (counts.spine_blocks == 0 && counts.tract_blocks == 0) return std::nullopt;
  return base::format("yelb: mirrors diverged at open \u2014 replicated {} spine + {} tract blocks",
                      counts.spine_blocks, counts.tract_blocks);
}

}  // namespace belmistrad
