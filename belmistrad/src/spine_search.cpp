/*
 * Finds the newest spine of a band and the plow limits of the latest few. A survey reads every
 * slot and is what open uses, while search_head probes by halves and trusts that gens rise up to
 * the head and then drop. Both the survey and single slot reads fall back to the secondary file
 * when the primary's slot holds no spine, and write what they find there back to the primary.
 */
#include <algorithm>

#include "geometry.hpp"
#include "spine.hpp"
#include "mirror_read.hpp"

namespace belmistrad {
namespace {

bool is_invalid(const SpineSlot& s) { return std::holds_alternative<InvalidSlot>(s); }

// Slots a survey reads in one transfer.
constexpr std::uint64_t kSurveyRun = 256;

}  // namespace

// Slots holding gens 8 9 10 3 4 5 6 7 are probed at 0, 4, 2 and 3: gen 4 is below 8, so hi becomes
// 3; gen 10 moves lo to 2; gen 3 ends the search at slot 2.
VaultResult<std::optional<RingHead>> search_head(const SlotReader& read, std::uint64_t lo,
                                                 std::uint64_t hi) {
  using Found = std::optional<RingHead>;
  if (lo > hi) return Found{};
  auto first = read(lo);
  if (!first) return std::unexpected(first.error());
  // The search needs a first slot it can compare with, so invalid ones are stepped over; a range
  // of nothing else has no head.
  while (is_invalid(*first)) {
    if (lo == hi) return Found{};
    ++lo;
    first = read(lo);
    if (!first) return std::unexpected(first.error());
  }
  Found best;
  if (auto* spine = std::get_if<SpineBlock>(&*first)) best = RingHead{lo, *spine};
  while (lo < hi) {
    // Rounded up so that mid is above lo: with lo 4 and hi 5 it is 5. Rounded down it would stay
    // 4, and lo = mid would loop forever.
    const std::uint64_t mid = lo + (hi - lo + 1) / 2;
    auto probe = read(mid);
    if (!probe) return std::unexpected(probe.error());
    if (is_invalid(*probe)) {
      // An invalid slot doesn't tell on which side the head lies, so both are searched. The left
      // part still includes lo and so the best spine so far; the right part begins at the invalid
      // slot and steps over it. Both are shorter than the current range, which ends the recursion.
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
  SpineSlot judged = read_spine_slot(*block, slot, true, ring_);
  if (std::holds_alternative<SpineBlock>(judged)) return judged;
  if (auto alt = secondary_spine(slot)) return SpineSlot{std::move(*alt)};
  return judged;
}

std::optional<SpineBlock> SpineRing::secondary_spine(std::uint64_t slot) {
  // Without a primary, reads already come from the secondary, and there is no other copy to
  // consult.
  BlockDevice* secondary = mirror_.primary() ? mirror_.secondary() : nullptr;
  if (!secondary) return std::nullopt;
  auto block = secondary->read_block(base_ + slot);
  if (!block) return std::nullopt;
  SpineSlot judged = read_spine_slot(*block, slot, true, ring_);
  auto* spine = std::get_if<SpineBlock>(&judged);
  if (!spine) return std::nullopt;
  // Runs only once the secondary's block has been judged a spine of this slot, so an invalid block
  // is never copied over the primary.
  restore_primary(mirror_, base_ + slot, *block);
  return std::move(*spine);
}

VaultResult<std::optional<RingHead>> SpineRing::find_head(std::uint64_t lo, std::uint64_t hi) {
  return search_head([this](std::uint64_t slot) { return read_slot(slot); }, lo, hi);
}

VaultResult<std::optional<RingHead>> SpineRing::survey() {
  BlockDevice* device = mirror_.read_device();
  if (!device) return std::unexpected(VaultError::corrupt(kNoDevices));
  BlockDevice* secondary = mirror_.primary() ? mirror_.secondary() : nullptr;
  const std::uint64_t slots = ring_slots(ring_);
  const std::size_t run_size = static_cast<std::size_t>(std::min(slots, kSurveyRun));
  std::vector<Block> run(run_size);
  std::vector<Block> other;
  std::vector<SlotSeen> seen(static_cast<std::size_t>(slots));
  std::optional<RingHead> head;
  auto take = [&](std::uint64_t slot, SpineSlot judged) {
    if (std::holds_alternative<InvalidSlot>(judged)) seen[slot].kind = SlotSeen::Kind::invalid;
    auto* spine = std::get_if<SpineBlock>(&judged);
    if (!spine) return;
    // Replaces an invalid mark left by the primary when the secondary supplies the spine for the
    // same slot.
    seen[slot] = {SlotSeen::Kind::spine, spine->gen};
    if (!head || spine->gen > head->spine.gen) head = RingHead{slot, std::move(*spine)};
  };
  for (std::uint64_t first = 0; first < slots; first += run_size) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(run_size, slots - first));
    if (auto r = device->read_blocks_into(base_ + first, std::span<Block>(run).first(n)); !r) {
      return std::unexpected(r.error());
    }
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < n; ++i) {
      SpineSlot judged = read_spine_slot(run[i], first + i, true, ring_);
      if (!std::holds_alternative<SpineBlock>(judged)) missing.push_back(i);
      take(first + i, std::move(judged));
    }
    // A slot the primary lost is taken from the secondary and written back.
    if (missing.empty() || !secondary) continue;
    other.resize(run_size);
    // A failed read of the secondary isn't an error of the survey; the verdicts on the primary's
    // slots stand.
    if (!secondary->read_blocks_into(base_ + first, std::span<Block>(other).first(n))) continue;
    for (std::size_t i : missing) {
      SpineSlot judged = read_spine_slot(other[i], first + i, true, ring_);
      if (!std::holds_alternative<SpineBlock>(judged)) continue;
      restore_primary(mirror_, base_ + first + i, other[i]);
      take(first + i, std::move(judged));
    }
  }
  // Wraps at the end of the band: with 256 slots and the head in slot 255, this is slot 0.
  if (head) after_head_ = seen[static_cast<std::size_t>((head->slot + 1) % slots)];
  return head;
}

VaultResult<SpineRing> SpineRing::open(Mirror mirror, std::uint8_t ring, std::uint64_t base) {
  SpineRing r(std::move(mirror), base, ring);
  auto head = r.survey();
  if (!head) return std::unexpected(head.error());
  // A band without spines opens with no head, and append then accepts nothing but a genesis spine.
  if (*head) r.set_head((*head)->slot, std::move((*head)->spine));
  return r;
}

VaultResult<std::vector<std::uint64_t>> SpineRing::recent_limits() {
  std::vector<std::uint64_t> limits;
  if (!head_) return limits;
  // Bounded by the gen so that the subtraction below can't wrap: a head of gen 1 gives two limits,
  // for gens 1 and 0.
  const std::uint64_t count = std::min<std::uint64_t>(head_->gen + 1, 4);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t gen = head_->gen - i;
    auto known = std::find_if(appended_.begin(), appended_.end(),
                              [gen](const auto& a) { return a.first == gen; });
    if (known != appended_.end()) {
      limits.push_back(known->second);
      continue;
    }
    auto slot = read_slot(spine_slot(gen, ring_));
    if (!slot) return std::unexpected(slot.error());
    auto* spine = std::get_if<SpineBlock>(&*slot);
    // After a rotation the new band is blank, so gens written to the old band give 0 here.
    limits.push_back(spine && spine->gen == gen ? plow_limit(*spine) : 0);
  }
  return limits;
}

}  // namespace belmistrad
