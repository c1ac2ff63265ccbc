#include "belmistrad/heal.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "geometry.hpp"
#include "hamt_walk.hpp"
#include "heal_device.hpp"
#include "open_order.hpp"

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

// Writes src's block over dst's when they differ; true when it wrote.
VaultResult<bool> copy_if_different(BlockDevice& src, BlockDevice& dst, std::uint64_t n,
                                    Block& scratch) {
  auto a = src.read_block(n);
  if (!a) return std::unexpected(a.error());
  auto b = dst.read_block(n);
  if (!b) return std::unexpected(b.error());
  if (*a == *b) return false;
  if (auto w = dst.write_verified(n, *a, scratch); !w) return std::unexpected(w.error());
  return true;
}

}  // namespace

VaultResult<SpineSlot> DeviceRing::read_slot(std::uint64_t slot) {
  if (!device_) return std::unexpected(VaultError::corrupt(kNoDevices));
  auto block = device_->read_block(base_ + slot);
  if (!block) return std::unexpected(block.error());
  return read_spine_slot(*block, slot, true, ring_);
}

VaultResult<std::optional<RingHead>> DeviceRing::find_head(std::uint64_t lo, std::uint64_t hi) {
  return search_head([this](std::uint64_t slot) { return read_slot(slot); }, lo, hi);
}

VaultResult<ProbeResult> probe_device(BlockDevice& device) {
  auto root = read_root(device);
  if (!root) return std::unexpected(root.error());
  ProbeResult out;
  if (*root) {
    const RootRecord& r = **root;
    auto at = scan_band(device, r.at);
    if (!at) return std::unexpected(at.error());
    auto was = scan_band(device, r.was);
    if (!was) return std::unexpected(was.error());
    const bool take_was = was->found && (!at->found || was->gen > at->gen);
    const BandScan& pick = take_was ? *was : *at;
    out.found = pick.found;
    out.gen = pick.gen;
    out.slot = pick.slot;
    out.base = take_was ? r.was : r.at;
    out.has_root = true;
    out.tract_start = banded_tract_start(r.band, r.ring);
    out.needed = geometry_blocks(out.tract_start, pick.tract);
    return out;
  }
  auto legacy = scan_band(device, 0);
  if (!legacy) return std::unexpected(legacy.error());
  out.found = legacy->found;
  out.gen = legacy->gen;
  out.slot = legacy->slot;
  out.base = 0;
  out.tract_start = legacy_tract_start(kDefaultRing);
  out.needed = geometry_blocks(out.tract_start, legacy->tract);
  return out;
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

VaultResult<ReplicationCounts> replicate_device(BlockDevice& src, BlockDevice& dst) {
  if (dst.length_blocks() < src.length_blocks()) {
    if (auto r = dst.extend(src.length_blocks()); !r) return std::unexpected(r.error());
  }
  auto probe = probe_device(src);
  if (!probe) return std::unexpected(probe.error());
  ReplicationCounts counts;
  Block scratch;
  auto copy = [&](std::uint64_t n, std::uint64_t& counter) -> VaultResult<void> {
    auto wrote = copy_if_different(src, dst, n, scratch);
    if (!wrote) return std::unexpected(wrote.error());
    if (*wrote) ++counter;
    return {};
  };
  if (probe->has_root) {
    for (std::uint64_t s = 0; s < kRootSlots; ++s) {
      if (auto r = copy(s, counts.spine_blocks); !r) return std::unexpected(r.error());
    }
  }
  for (std::uint64_t i = 0; i < kBandSlots; ++i) {
    if (auto r = copy(probe->base + i, counts.spine_blocks); !r) return std::unexpected(r.error());
  }
  DeviceRing ring(&src, probe->base, kDefaultRing);
  auto head = ring.find_head(0, kBandSlots - 1);
  if (!head) return std::unexpected(head.error());
  if (!*head) return counts;
  const SpineBlock& spine = (*head)->spine;
  if (spine.hamt == Seal{}) return counts;
  std::vector<StoredPtr> reachable;
  if (auto r = walk_device_index({spine.hamtat, spine.hamt}, probe->tract_start, spine.tract, src,
                                 reachable);
      !r) {
    return std::unexpected(r.error());
  }
  for (const StoredPtr& p : reachable) {
    if (auto r = copy(probe->tract_start + p.pos, counts.tract_blocks); !r) {
      return std::unexpected(r.error());
    }
  }
  return counts;
}

VaultResult<HealDirection> heal_direction(BlockDevice& primary, const ProbeResult& p,
                                          BlockDevice& secondary, const ProbeResult& s) {
  if (p.found && s.found && p.base == s.base && p.gen == s.gen && p.slot == s.slot &&
      primary.length_blocks() == secondary.length_blocks()) {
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
  if (p.found && s.found && p.gen == s.gen && primary.length_blocks() < p.needed &&
      secondary.length_blocks() >= s.needed) {
    return HealDirection::secondary_to_primary;
  }
  return HealDirection::primary_to_secondary;
}

HealOutcome heal_mirror(BlockDevice& primary, BlockDevice& secondary) {
  HealOutcome out;
  auto p = probe_device(primary);
  if (!p) {
    out.error = p.error();
    return out;
  }
  auto s = probe_device(secondary);
  if (!s) {
    out.error = s.error();
    return out;
  }
  auto direction = heal_direction(primary, *p, secondary, *s);
  if (!direction) {
    out.error = direction.error();
    return out;
  }
  out.direction = *direction;
  if (out.direction == HealDirection::none) return out;
  auto counts = out.direction == HealDirection::secondary_to_primary
                    ? replicate_device(secondary, primary)
                    : replicate_device(primary, secondary);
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
