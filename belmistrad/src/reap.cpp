#include "reap.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "base/format.hpp"
#include "belmistrad/sealed_block.hpp"
#include "mirror_read.hpp"

namespace belmistrad {
namespace {

// A single block of the window to move: a leaf or a node, with what the repoint
// walk needs to find the slot that names it.
struct SingleMove {
  StoredPtr at;
  Key key{};
  std::uint8_t limit = 255;
};

struct FurrowPiece {
  std::uint64_t pos = 0;
  std::uint64_t index = 0;
  Seal seal{};
};

struct PtrHash {
  std::size_t operator()(const StoredPtr& p) const {
    std::size_t h = std::hash<std::uint64_t>{}(p.pos);
    for (std::size_t i = 0; i < 8; ++i) h = h * 131 + p.seal[i];
    return h;
  }
};

VaultResult<Seal> sealed_as(const Block& block, const Seal& expected) {
  auto seal = seal_of_block(block);
  if (!seal || *seal != expected) return std::unexpected(VaultError::seal_verification());
  return *seal;
}

class Reaper {
 public:
  Reaper(HamtIndex& index, TractAccess& access) : index_(index), a_(access) {
    // Blocks of the open transaction that it still uses.
    std::unordered_set<StoredPtr, PtrHash> retired(index.retired.begin(), index.retired.end());
    for (const StoredPtr& p : index.fresh) {
      if (!retired.contains(p)) pending_[p.pos] = p.seal;
    }
  }

  VaultResult<void> run(std::uint64_t budget) {
    TractState& t = a_.tract;
    if (t.plow == t.reap) return {};
    const std::uint64_t m = std::min(t.plow - t.reap, budget);
    for (std::uint64_t c = t.reap; c < t.reap + m; ++c) {
      if (auto r = scan(c % t.length); !r) return r;
    }
    for (auto& [key, pieces] : groups_) {
      if (auto r = move_furrows(key, pieces); !r) return r;
    }
    for (auto* list : {&lone_, &large_, &nodes_}) {
      for (const SingleMove& move : *list) {
        if (auto r = move_single(move); !r) return r;
      }
    }
    t.reap += m;
    return {};
  }

 private:
  // Files the block at `p` when it is live; a damaged primary copy of a live
  // block is taken from the secondary.
  VaultResult<void> scan(std::uint64_t p) {
    std::optional<Seal> expected;
    if (auto it = a_.live.find(p); it != a_.live.end()) {
      expected = it->second;
    } else if (auto pt = pending_.find(p); pt != pending_.end()) {
      expected = pt->second;
    }
    const bool furrow = a_.furrows.contains(p);
    if (!expected && !furrow) return {};
    auto judge = [&](const Block& b) -> VaultResult<std::pair<Seal, DecodedRecord>> {
      // Unsealed, or not the block the live map names: dead.
      auto seal = seal_of_block(b);
      if (!seal || (!furrow && *seal != *expected)) {
        return std::unexpected(VaultError::seal_verification());
      }
      auto record = decode_record(b);
      if (!record) return std::unexpected(VaultError::corrupt(record.error()));
      return std::pair{*seal, std::move(*record)};
    };
    auto found = read_judged(a_.mirror, a_.tract.start, a_.tract.length, p, judge,
                             [](const auto&) { return true; });
    if (!found) {
      if (found.error().kind == VaultErrorKind::SealVerification) return {};
      return std::unexpected(found.error());
    }
    auto& [seal, record] = *found;
    const StoredPtr at{p, seal};
    if (auto* node = std::get_if<HamtNode>(&record)) {
      nodes_.push_back({at, node->route, node->depth});
    } else if (auto* lone = std::get_if<LoneLeaf>(&record)) {
      lone_.push_back({at, lone->key, 255});
    } else if (auto* extent = std::get_if<ExtentLeaf>(&record)) {
      large_.push_back({at, extent->key, 255});
    } else if (auto* direct = std::get_if<DirectLeaf>(&record)) {
      large_.push_back({at, direct->key, 255});
    } else {
      auto& f = std::get<FurrowLeaf>(record);
      groups_[f.key].push_back({p, f.index, seal});
    }
    return {};
  }

  VaultResult<void> move_furrows(const Key& key, std::vector<FurrowPiece>& pieces) {
    auto where = index_.locate_leaf(a_, key);
    if (!where) return std::unexpected(where.error());
    if (!*where) return {};
    const StoredPtr old_leaf = **where;
    auto leaf = read_index_block(a_, old_leaf);
    if (!leaf) return std::unexpected(leaf.error());
    if (!*leaf) return {};
    if (auto* direct = std::get_if<DirectLeaf>(&**leaf)) {
      if (direct->key != key) return {};
      auto value = index_.assemble_value(a_, key, direct->size, direct->positions);
      if (!value) return std::unexpected(value.error());
      return index_.put(a_, key, *value);
    }
    auto* extent = std::get_if<ExtentLeaf>(&**leaf);
    if (!extent || extent->key != key) return {};

    auto positions = extent_positions(extent->runs, extent->size, a_.tract.length);
    if (!positions) return std::unexpected(VaultError::corrupt(positions.error()));
    std::sort(pieces.begin(), pieces.end(),
              [](const FurrowPiece& x, const FurrowPiece& y) { return x.index < y.index; });
    // Only furrows the extent still lists move with it; a stray furrow of an
    // older value of the key (its index may lie beyond this extent) is left
    // behind.
    std::erase_if(pieces, [&](const FurrowPiece& f) {
      return f.index >= positions->size() || (*positions)[f.index] != f.pos;
    });
    if (pieces.empty()) return {};

    std::vector<Block> copies;
    copies.reserve(pieces.size());
    for (const FurrowPiece& f : pieces) {
      auto raw = read_judged(
          a_.mirror, a_.tract.start, a_.tract.length, f.pos,
          [&](const Block& b) -> VaultResult<Block> {
            if (auto s = sealed_as(b, f.seal); !s) return std::unexpected(s.error());
            return b;
          },
          [](const Block&) { return true; });
      if (!raw) return std::unexpected(raw.error());
      copies.push_back(*raw);
    }
    auto moved = append_to_tract(a_.tract, a_.mirror, a_.live, a_.furrows, copies);
    if (!moved) return std::unexpected(moved.error());
    for (std::size_t j = 0; j < pieces.size() && j < moved->size(); ++j) {
      (*positions)[pieces[j].index] = (*moved)[j];
    }
    auto block = ExtentLeaf::encode(key, extent->size, positions_to_runs(*positions));
    if (!block) return std::unexpected(VaultError::corrupt(block.error()));
    auto placed = append_to_tract(a_.tract, a_.mirror, a_.live, a_.furrows,
                                  std::span<const Block>(&*block, 1));
    if (!placed) return std::unexpected(placed.error());
    const StoredPtr new_leaf{placed->front(), written_seal(*block)};
    if (auto r = index_.replace_leaf(a_, key, old_leaf, new_leaf); !r) return r;
    for (std::size_t j = 0; j < pieces.size() && j < moved->size(); ++j) {
      index_.fresh.push_back({(*moved)[j], pieces[j].seal});
    }
    for (const FurrowPiece& f : pieces) index_.retired.push_back({f.pos, f.seal});
    index_.fresh.push_back(new_leaf);
    index_.retired.push_back(old_leaf);
    return {};
  }

  VaultResult<void> move_single(const SingleMove& move) {
    const StoredPtr& old_ptr = move.at;
    // Superseded earlier in this transaction (a rebuilt extent, a node a
    // repoint walk copied).
    for (; retired_seen_ < index_.retired.size(); ++retired_seen_) {
      retired_set_.insert(index_.retired[retired_seen_]);
    }
    if (retired_set_.contains(old_ptr)) return {};
    auto raw = read_judged(
        a_.mirror, a_.tract.start, a_.tract.length, old_ptr.pos,
        [&](const Block& b) -> VaultResult<Block> {
          if (auto s = sealed_as(b, old_ptr.seal); !s) return std::unexpected(s.error());
          return b;
        },
        [](const Block&) { return true; });
    if (!raw) {
      if (is_damage(raw.error())) return {};
      return std::unexpected(raw.error());
    }
    // The copies of a window follow each other at the plow and go out as one
    // staged run, read back and compared before the commit syncs it; a run
    // that fails counts as a failed sync, and the commit drops the moves.
    auto placed = append_to_tract(a_.tract, a_.mirror, a_.live, a_.furrows,
                                  std::span<const Block>(&*raw, 1), Append::staged);
    if (!placed) return std::unexpected(placed.error());
    const StoredPtr new_ptr{placed->front(), old_ptr.seal};
    const std::uint64_t before = index_.repoints;
    auto root = index_.repoint_walk(a_, index_.root, 0, move.key, move.limit, old_ptr, new_ptr);
    if (!root) return std::unexpected(root.error());
    index_.root = *root;
    if (index_.repoints == before) {
      return std::unexpected(VaultError::corrupt(base::format(
          "relocation repointed nothing for block at {} \u2014 refusing to orphan a live block",
          old_ptr.pos)));
    }
    index_.fresh.push_back(new_ptr);
    index_.retired.push_back(old_ptr);
    return {};
  }

  HamtIndex& index_;
  TractAccess& a_;
  std::unordered_map<std::uint64_t, Seal> pending_;
  std::unordered_set<StoredPtr, PtrHash> retired_set_;
  std::size_t retired_seen_ = 0;
  std::vector<SingleMove> lone_, large_, nodes_;
  // Ordered by key so that a seeded run reproduces exactly.
  std::map<Key, std::vector<FurrowPiece>> groups_;
};

}  // namespace

VaultResult<void> reap_window(HamtIndex& index, TractAccess& access, std::uint64_t budget) {
  return Reaper(index, access).run(budget);
}

}  // namespace belmistrad
