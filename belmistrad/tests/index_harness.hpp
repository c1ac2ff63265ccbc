#pragma once
// An index over a tract on an in-memory device pair (or on real files), with
// the small commit the vault level will do: flush a dirty root, fold the
// transaction's lists into the live map and clear them.

#include <filesystem>
#include <memory>

#include "hamt_index.hpp"
#include "index_commit.hpp"
#include "belmistrad/sealed_block.hpp"
#include "fixtures.hpp"

namespace belmistrad::testing {

inline Key key_of(std::uint32_t n) {
  Key k{};
  for (std::size_t i = 0; i < k.size(); ++i) {
    k[i] = static_cast<std::uint8_t>((n * 2654435761u) >> ((i % 4) * 8)) ^
           static_cast<std::uint8_t>(i * 29 + n);
  }
  return k;
}

inline base::Bytes value_of(std::size_t size, std::uint32_t seed) {
  base::Bytes v(size);
  for (std::size_t i = 0; i < size; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 9));
  return v;
}

struct IndexHarness {
  static constexpr std::uint64_t kStart = 4;

  explicit IndexHarness(std::uint64_t tract_length)
      : pair(kStart + tract_length), mirror(&pair.mirror) {
    tract.start = kStart;
    tract.length = tract_length;
  }
  // Over a mirror the caller built (real files).
  IndexHarness(Mirror& m, std::uint64_t tract_length) : pair(1), mirror(&m) {
    tract.start = kStart;
    tract.length = tract_length;
  }

  TractAccess access() { return TractAccess{*mirror, tract, live, furrows}; }

  VaultResult<void> put(const Key& k, base::ByteView v) {
    auto a = access();
    return index.put(a, k, v);
  }
  VaultResult<std::optional<base::Bytes>> lookup(const Key& k) {
    auto a = access();
    return index.lookup(a, k);
  }
  // Delete as the vault does it: locate, retire, unlink.
  VaultResult<bool> remove(const Key& k) {
    auto a = access();
    auto where = index.locate_leaf(a, k);
    if (!where) return std::unexpected(where.error());
    if (!*where) return false;
    if (auto r = index.retire_leaf(a, **where); !r) return std::unexpected(r.error());
    auto slot = index.unlink_at(a, index.root, 0, k, **where);
    if (!slot) return std::unexpected(slot.error());
    index.root = *slot;
    return true;
  }
  VaultResult<void> commit() {
    auto a = access();
    return commit_index(index, a, live);
  }

  // Writes a hand-made block straight into the tract on both devices (for
  // crafted indexes), or on the primary alone (damage the mirror can heal).
  StoredPtr place(std::uint64_t pos, const Block& block) {
    if (mirror->secondary()) place_on(*mirror->secondary(), pos, block);
    return place_primary(pos, block);
  }
  StoredPtr place_primary(std::uint64_t pos, const Block& block) {
    if (mirror->primary()) place_on(*mirror->primary(), pos, block);
    if (auto s = seal_of_block(block)) return {pos, *s};
    return {pos, Seal{}};
  }
  static void place_on(BlockDevice& device, std::uint64_t pos, const Block& block) {
    Block scratch;
    auto r = device.write_verified(kStart + pos, block, scratch);
    (void)r;
  }

  MemoryPair pair;
  Mirror* mirror;
  TractState tract;
  LiveMap live;
  FurrowSet furrows;
  HamtIndex index;
};

}  // namespace belmistrad::testing
