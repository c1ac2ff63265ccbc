#include "belmistrad/mirror_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "belmistrad/sealed_block.hpp"
#include "geometry.hpp"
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

// Compares block `n` on both files. `expected` is the seal the committed
// state names there; without one the two copies must be equal, and a whole
// copy (the primary's first) mends the other.
VaultResult<void> compare(Pair& p, Mirror& mirror, std::uint64_t n,
                          const std::optional<Seal>& expected, MirrorCheckStep& out) {
  ++out.checked;
  if (auto r = p.secondary.read_block_into(n, p.b); !r) {
    mirror.degrade();
    return {};
  }
  auto whole = [&](const Block& b) {
    const std::optional<Seal> seal = seal_of_block(b);
    return expected ? seal == expected : seal.has_value();
  };
  const bool secondary_whole = whole(p.b);
  if (expected && secondary_whole) return {};
  if (auto r = p.primary.read_block_into(n, p.a); !r) return r;
  if (!expected && p.a == p.b) return {};
  if (whole(p.a)) {
    if (auto r = p.secondary.write_verified(n, p.a, p.scratch); !r) {
      mirror.degrade();
      return {};
    }
    ++out.repaired;
  } else if (secondary_whole) {
    if (auto r = p.primary.write_verified(n, p.b, p.scratch); !r) return r;
    ++out.repaired;
  } else {
    ++out.unrepaired;
  }
  return {};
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
    std::vector<std::uint64_t> meta;
    if (vault.root()) {
      for (std::uint64_t s = 0; s < kRootSlots; ++s) meta.push_back(s);
    }
    meta.push_back(vault.ring().base() + vault.ring().head_slot());
    for (std::uint64_t n : meta) {
      if (auto r = compare(p, mirror, n, std::nullopt, out); !r) return std::unexpected(r.error());
      if (!mirror.secondary()) break;
    }
    meta_done_ = true;
  }
  const TractState& tract = vault.tract();
  const std::uint64_t scan_end =
      next_ + std::min(tract.length - std::min(tract.length, next_), budget * kScanPerBlock);
  while (next_ < scan_end && out.checked < budget && mirror.secondary()) {
    const std::uint64_t pos = next_++;
    std::optional<Seal> expected;
    if (auto it = vault.live().find(pos); it != vault.live().end()) {
      expected = it->second;
    } else if (!vault.furrows().contains(pos)) {
      continue;
    }
    if (auto r = compare(p, mirror, tract_block(tract.start, pos), expected, out); !r) {
      return std::unexpected(r.error());
    }
  }
  if (next_ >= tract.length || !mirror.secondary()) done_ = true;
  out.done = done_;
  return out;
}

}  // namespace belmistrad
