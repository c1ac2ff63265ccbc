#include "belmistrad/mirror_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "belmistrad/sealed_block.hpp"
#include "geometry.hpp"
#include "mirror_read.hpp"
#include "vault_core.hpp"

namespace belmistrad {
namespace {

// Tract positions a step looks at for each block it may compare.
constexpr std::uint64_t kScanPerBlock = 64;

struct Pair {
  BlockDevice& primary;
  BlockDevice& secondary;
  Block a;
  Block b;
  Block scratch;
};

// Which file holds the block the committed state names, after a compare.
enum class Holder : std::uint8_t { none, secondary, primary };

bool is_furrow(const Block& b) {
  auto record = decode_record(b);
  return record && std::holds_alternative<FurrowLeaf>(*record);
}

// Compares block `n` on both files. `committed` tells whether a copy is the
// block the committed state names there; only such a copy is ever written
// over the other file, so a copy that merely seals (an older state's block)
// never replaces anything. With `both`, the primary is checked even when the
// secondary's copy is right (blocks the vault's reads do not mend). With
// `furrows_elsewhere`, a furrow block is left to the check of its leaf: the
// seal the vault keeps for a furrow is the one the primary held at open, which
// names no committed block.
template <class Committed>
VaultResult<Holder> compare(Pair& p, Mirror& mirror, std::uint64_t n, Committed&& committed,
                            bool both, bool furrows_elsewhere, MirrorCheckStep& out) {
  ++out.checked;
  if (auto r = p.secondary.read_block_into(n, p.b); !r) {
    mirror.degrade();
    return Holder::none;
  }
  const bool secondary_right = committed(p.b);
  if (secondary_right && !both) return Holder::secondary;
  // A primary that fails here is set aside when the secondary holds
  // everything; the check stops either way.
  if (auto r = p.primary.read_block_into(n, p.a); !r) {
    (void)mirror.drop_failed_primary(r.error());
    return std::unexpected(r.error());
  }
  const bool primary_right = committed(p.a);
  if (primary_right && secondary_right) return Holder::secondary;
  if (furrows_elsewhere && (is_furrow(p.a) || is_furrow(p.b))) return Holder::none;
  if (primary_right) {
    if (auto r = p.secondary.write_verified(n, p.a, p.scratch); !r) {
      mirror.degrade();
      return Holder::primary;
    }
    ++out.repaired;
    return Holder::primary;
  }
  if (secondary_right) {
    if (auto r = p.primary.write_verified(n, p.b, p.scratch); !r) {
      (void)mirror.drop_failed_primary(r.error());
      return std::unexpected(r.error());
    }
    ++out.repaired;
    return Holder::secondary;
  }
  ++out.unrepaired;
  return Holder::none;
}

// The furrow positions of a large value's leaf block, with its key; none for
// any other block.
struct LargeLeaf {
  Key key{};
  std::vector<std::uint64_t> furrows;
};
std::optional<LargeLeaf> large_leaf(const Block& block, std::uint64_t tract_length) {
  auto record = decode_record(block);
  if (!record) return std::nullopt;
  if (auto* extent = std::get_if<ExtentLeaf>(&*record)) {
    auto positions = extent_positions(extent->runs, extent->size, tract_length);
    if (!positions) return std::nullopt;
    return LargeLeaf{extent->key, std::move(*positions)};
  }
  if (auto* direct = std::get_if<DirectLeaf>(&*record)) {
    return LargeLeaf{direct->key, std::move(direct->positions)};
  }
  return std::nullopt;
}

}  // namespace

VaultResult<MirrorCheckStep> MirrorCheck::step(Vault& opened, std::uint64_t budget) {
  VaultCore& vault = VaultAccess::core(opened);
  MirrorCheckStep out;
  Mirror& mirror = vault.mirror();
  if (done_ || !mirror.primary() || !mirror.secondary() || !vault.ring().head()) {
    done_ = true;
    out.done = true;
    return out;
  }
  Pair p{*mirror.primary(), *mirror.secondary(), {}, {}, {}};
  if (!meta_done_) {
    // The committed root record and head spine, judged by what they decode to.
    if (const auto& root = vault.root()) {
      const std::uint64_t slot = root->gen % kRootSlots;
      auto is_root = [&](const Block& b) {
        auto r = read_root_slot(b, slot);
        return r && *r == *root;
      };
      if (auto r = compare(p, mirror, slot, is_root, true, false, out); !r) {
        return std::unexpected(r.error());
      }
    }
    const SpineRing& ring = vault.ring();
    auto is_head = [&](const Block& b) {
      auto slot = read_spine_slot(b, ring.head_slot(), true, ring.ring());
      auto* spine = std::get_if<SpineBlock>(&slot);
      return spine && *spine == *ring.head();
    };
    if (mirror.secondary()) {
      if (auto r = compare(p, mirror, ring.base() + ring.head_slot(), is_head, true, false, out); !r) {
        return std::unexpected(r.error());
      }
    }
    meta_done_ = true;
  }
  const TractState& tract = vault.tract();
  const std::uint64_t scan_end =
      next_ + std::min(tract.length - std::min(tract.length, next_), budget * kScanPerBlock);
  while (next_ < scan_end && out.checked < budget && mirror.secondary()) {
    const std::uint64_t pos = next_++;
    // Furrows have no seal of their own in the index; they are judged with
    // the leaf that names them.
    auto it = vault.live().find(pos);
    if (it == vault.live().end()) continue;
    const Seal expected = it->second;
    auto sealed = [&](const Block& b) { return seal_of_block(b) == expected; };
    auto holder = compare(p, mirror, tract_block(tract.start, pos), sealed, false, true, out);
    if (!holder) return std::unexpected(holder.error());
    if (*holder == Holder::none || !mirror.secondary()) continue;
    const Block& leaf_block = *holder == Holder::secondary ? p.b : p.a;
    const std::optional<LargeLeaf> leaf = large_leaf(leaf_block, tract.length);
    if (!leaf) continue;
    for (std::uint64_t i = 0; i < leaf->furrows.size() && mirror.secondary(); ++i) {
      auto owned = [&](const Block& b) { return judge_furrow(b, leaf->key, i).has_value(); };
      auto r = compare(p, mirror, tract_block(tract.start, leaf->furrows[i]), owned, false, false, out);
      if (!r) return std::unexpected(r.error());
    }
  }
  if (next_ >= tract.length || !mirror.secondary()) done_ = true;
  out.done = done_;
  return out;
}

}  // namespace belmistrad
