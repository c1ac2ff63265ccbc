#include <algorithm>

#include "belmistrad/geometry.hpp"
#include "belmistrad/spine.hpp"

namespace belmistrad {
namespace {

bool is_invalid(const SpineSlot& s) { return std::holds_alternative<InvalidSlot>(s); }

}  // namespace

VaultResult<std::optional<RingHead>> search_head(const SlotReader& read, std::uint64_t lo,
                                                 std::uint64_t hi) {
  using Found = std::optional<RingHead>;
  if (lo > hi) return Found{};
  auto first = read(lo);
  if (!first) return std::unexpected(first.error());
  while (is_invalid(*first)) {
    if (lo == hi) return Found{};
    ++lo;
    first = read(lo);
    if (!first) return std::unexpected(first.error());
  }
  Found best;
  if (auto* spine = std::get_if<SpineBlock>(&*first)) best = RingHead{lo, *spine};
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo + 1) / 2;
    auto probe = read(mid);
    if (!probe) return std::unexpected(probe.error());
    if (is_invalid(*probe)) {
      auto left = search_head(read, lo, mid - 1);
      if (!left) return left;
      auto right = search_head(read, mid, hi);
      if (!right) return right;
      if (!*right) return left;
      if (!*left) return right;
      return (*right)->spine.gen > (*left)->spine.gen ? right : left;
    }
    auto* spine = std::get_if<SpineBlock>(&*probe);
    if (spine && (!best || spine->gen > best->spine.gen)) {
      best = RingHead{mid, *spine};
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

std::uint64_t plow_limit(const SpineBlock& spine) {
  return spine.reap ? *spine.reap + spine.tract : spine.plow;
}

VaultResult<SpineSlot> SpineRing::read_slot(std::uint64_t slot) {
  auto block = mirror_.read_block(base_ + slot);
  if (!block) return std::unexpected(block.error());
  return read_spine_slot(*block, slot, true, ring_);
}

VaultResult<std::optional<RingHead>> SpineRing::find_head(std::uint64_t lo, std::uint64_t hi) {
  return search_head([this](std::uint64_t slot) { return read_slot(slot); }, lo, hi);
}

VaultResult<SpineRing> SpineRing::open(Mirror mirror, std::uint8_t ring, std::uint64_t base) {
  SpineRing r(std::move(mirror), base, ring);
  auto head = r.find_head(0, ring_slots(ring) - 1);
  if (!head) return std::unexpected(head.error());
  if (*head) r.set_head((*head)->slot, std::move((*head)->spine));
  return r;
}

VaultResult<std::vector<std::uint64_t>> SpineRing::recent_limits() {
  std::vector<std::uint64_t> limits;
  if (!head_) return limits;
  const std::uint64_t count = std::min<std::uint64_t>(head_->gen + 1, 4);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t gen = head_->gen - i;
    auto slot = read_slot(spine_slot(gen, ring_));
    if (!slot) return std::unexpected(slot.error());
    auto* spine = std::get_if<SpineBlock>(&*slot);
    limits.push_back(spine && spine->gen == gen ? plow_limit(*spine) : 0);
  }
  return limits;
}

}  // namespace belmistrad
