/*
 * Walks a committed index from its root pointer and gathers the pointers it can reach, the blank
 * targets and, in repair, the bad ones. One walker keeps a stack of pending pointers: each visit
 * reads a block, sorts it by record type, pushes a node's children back and checks a large leaf's
 * furrows on the spot. The mode decides whether a bad target ends the walk, is left out or is
 * recorded. Reads go through a source that is either one device or a mirror, so the same walker
 * serves both. The stepped form keeps the walker alive between calls and gives it a new source
 * before each batch.
 */
#include "hamt_walk.hpp"

#include <unordered_set>

#include "base/format.hpp"
#include "belmistrad/sealed_block.hpp"
#include "index_scan.hpp"
#include "mirror_read.hpp"

namespace belmistrad {

// Blank index targets are stale in each mode; the modes differ on damage. Reachable fails on a
// damaged node or leaf but passes over a damaged furrow, Open fails on both, and Repair records
// them and goes on. Errors that are not damage end the walk in all three.
enum class WalkMode : std::uint8_t { Reachable, Open, Repair };

// Where a walk reads: one device, or a mirror whose secondary stands in for a
// damaged primary block.
struct WalkSource {
  BlockDevice* device = nullptr;
  Mirror* mirror = nullptr;
  std::uint64_t start = 0;
  std::uint64_t length = 0;

  template <class Judge, class Accept>
  auto read(std::uint64_t pos, Judge&& judge, Accept&& accept)
      -> decltype(judge(std::declval<const Block&>())) {
    // A set mirror takes precedence and `device` is then not consulted. On a lone device there is
    // no second copy to turn to, so `accept` plays no part and the verdict of `judge` is returned
    // as it is.
    if (mirror) return read_judged(*mirror, start, length, pos, judge, accept);
    auto raw = read_tract_raw(device, start, length, pos);
    if (!raw) return std::unexpected(raw.error());
    return judge(*raw);
  }

  VaultResult<IndexBlock> read_pointer(const StoredPtr& ptr) {
    // A blank block is judged without error yet holds no record, so `accept` turns it down: a
    // blank copy must not pass for a good one in the mirror read. The caller still has to handle
    // an empty result.
    return read(
        ptr.pos, [&](const Block& b) { return judge_index_block(b, ptr); },
        [](const IndexBlock& b) { return b.has_value(); });
  }
};

VaultResult<void> check_furrows(WalkSource& source, const StoredPtr& leaf, const Key& key,
                                const Key& route, std::span<const std::uint64_t> positions,
                                std::vector<StoredPtr>& reachable,
                                std::vector<DanglingPointer>& dangling);

// Depth first in digit order: a pointer is taken off the stack and its
// children go back on it, lowest digit on top.
class IndexWalker {
 public:
  IndexWalker(WalkSource source, WalkMode mode)
      : source_(source), length_(source.length), mode_(mode) {}

  // The root sits at depth 0 with an all-zero route; digits are filled in as the walk descends.
  void start(const StoredPtr& root) { stack_.push_back({root, Key{}, 0}); }

  // Visits up to `budget` pointers; true once every pointer was visited.
  VaultResult<bool> step(std::uint64_t budget) {
    for (std::uint64_t n = 0; n < budget && !stack_.empty(); ++n) {
      // Taken by value because visit pushes onto the same stack, which may reallocate and would
      // leave a reference dangling. The entry is gone before the visit, so after an error its
      // subtree is not retried by a further step.
      const Pending next = std::move(stack_.back());
      stack_.pop_back();
      if (auto r = visit(next.ptr, next.route, next.depth); !r) return std::unexpected(r.error());
    }
    return stack_.empty();
  }

  VaultResult<WalkResult> run(const StoredPtr& root) {
    start(root);
    if (auto r = step(UINT64_MAX); !r) return std::unexpected(r.error());
    // Moves the result out, so a walker serves one run only.
    return std::move(out_);
  }

  // Replaces only where blocks are read. `length_` keeps the value from construction and still
  // bounds the extents, so a new source must cover the same tract.
  void set_source(const WalkSource& source) { source_ = source; }
  WalkResult& result() { return out_; }

 private:
  struct Pending {
    StoredPtr ptr;
    Key route;
    std::uint32_t depth = 0;
  };

  // The repair walk turns a bad target into a dangling pointer; the others abort.
  VaultResult<void> refuse(VaultError e, const StoredPtr& ptr, const Key& route,
                           std::uint32_t depth) {
    // Returning success here lets the walk go on with the siblings; nothing below the refused
    // pointer is visited. Other error kinds, such as a failing device, fall through and abort even
    // a repair, since they say nothing about the block itself.
    if (mode_ == WalkMode::Repair) {
      if (e.kind == VaultErrorKind::SealVerification) {
        out_.dangling.push_back(
            {"target reused: sealed block does not match the pointer hash", route, ptr.seal,
             ptr.pos, std::nullopt, depth});
        return {};
      }
      if (e.kind == VaultErrorKind::Corrupt) {
        out_.dangling.push_back({std::move(e.text), route, ptr.seal, ptr.pos, std::nullopt, depth});
        return {};
      }
    }
    return std::unexpected(std::move(e));
  }

  VaultResult<void> visit(const StoredPtr& ptr, const Key& route, std::uint32_t depth) {
    auto block = source_.read_pointer(ptr);
    if (!block) return refuse(block.error(), ptr, route, depth);
    if (!*block) {
      out_.stale.push_back({ptr.pos, ptr.seal, route, depth});
      return {};
    }
    // Refers into `block`, which outlives the branches below, so positions can be moved out of it.
    DecodedRecord& record = **block;
    if (auto* node = std::get_if<HamtNode>(&record)) return visit_node(*node, ptr, route, depth);
    if (std::holds_alternative<LoneLeaf>(record)) {
      out_.reachable.push_back(ptr);
      ++out_.leaves;
      return {};
    }
    if (auto* furrow = std::get_if<FurrowLeaf>(&record)) {
      if (mode_ == WalkMode::Repair) {
        out_.dangling.push_back(
            {"furrow block in index position", route, ptr.seal, ptr.pos, furrow->key, depth});
      } else {
        out_.reachable.push_back(ptr);
      }
      return {};
    }
    Key key;
    std::vector<std::uint64_t> positions;
    if (auto* extent = std::get_if<ExtentLeaf>(&record)) {
      key = extent->key;
      // Turns the runs into one position per furrow, checked against the value size and tract
      // length. The leaf itself was readable, so a repair can report its key along with the route.
      auto p = extent_positions(extent->runs, extent->size, length_);
      if (!p) {
        if (mode_ != WalkMode::Repair) return std::unexpected(VaultError::corrupt(p.error()));
        out_.dangling.push_back({p.error(), route, ptr.seal, ptr.pos, key, depth});
        return {};
      }
      positions = std::move(*p);
    } else {
      // The other record types were handled above. A type added to DecodedRecord needs its own
      // branch, or this std::get throws.
      auto& direct = std::get<DirectLeaf>(record);
      key = direct.key;
      positions = std::move(direct.positions);
    }
    return visit_large_leaf(ptr, key, route, positions);
  }

  VaultResult<void> visit_node(const HamtNode& node, const StoredPtr& ptr, const Key& route,
                               std::uint32_t depth) {
    // A sound index is a tree no deeper than 52 levels; crafted chains and
    // shared nodes would otherwise send the walk below the key or round in
    // exponentially many paths.
    if (auto r = check_depth(depth); !r) return refuse(r.error(), ptr, route, depth);
    // Nodes are known by position, so each is expanded at most once and a cycle ends: with A to B
    // to A, the second arrival at A is refused while the first stays reachable.
    if (!seen_nodes_.insert(ptr.pos).second) {
      return refuse(VaultError::corrupt("index node reached twice"), ptr, route, depth);
    }
    out_.reachable.push_back(ptr);
    // Pushed from the highest digit down, so the lowest is popped first. With children at 3 and 7,
    // 7 is pushed, then 3, and the whole subtree of 3 is done before 7 is read.
    for (std::uint32_t i = kFanout; i-- > 0;) {
      const ChildSlot& child = node.children[i];
      if (!child.is_stored()) continue;
      stack_.push_back(
          {child.pointer(), with_route_digit(route, depth, static_cast<std::uint8_t>(i)), depth + 1});
    }
    return {};
  }

  VaultResult<void> visit_large_leaf(const StoredPtr& ptr, const Key& key, const Key& route,
                                     std::span<const std::uint64_t> positions) {
    if (mode_ == WalkMode::Repair) {
      // check_furrows reports a lost furrow through the list, not as an error, so an unchanged
      // count is what shows that the value is whole.
      const std::size_t lost = out_.dangling.size();
      if (auto r = check_furrows(source_, ptr, key, route, positions, out_.reachable,
                                 out_.dangling);
          !r) {
        return r;
      }
      if (out_.dangling.size() == lost) ++out_.leaves;
      return {};
    }
    out_.reachable.push_back(ptr);
    for (std::uint64_t i = 0; i < positions.size(); ++i) {
      const std::uint64_t f = positions[i];
      // The open judges a furrow as the repair walk does, by its owner and
      // index; finding live blocks needs its seal alone.
      const char* fault = "unsealed";
      auto seal = source_.read(
          f,
          [&](const Block& b) -> VaultResult<Seal> {
            auto s = seal_of_block(b);
            if (!s) return std::unexpected(VaultError::corrupt("unsealed furrow"));
            if (mode_ == WalkMode::Open) {
              if (auto furrow = judge_furrow(b, key, i); !furrow) {
                fault = "mismatched owner/index";
                return std::unexpected(furrow.error());
              }
            }
            return *s;
          },
          [](const Seal&) { return true; });
      if (seal) {
        out_.reachable.push_back({f, *seal});
      } else if (!is_damage(seal.error())) {
        // Only damage may be passed over or reported as a furrow fault; anything else ends the
        // walk in either mode.
        return std::unexpected(seal.error());
      } else if (mode_ == WalkMode::Open) {
        return std::unexpected(VaultError::corrupt(base::format("furrow {} @{} {}", i, f, fault)));
      }
    }
    ++out_.leaves;
    return {};
  }

  WalkSource source_;
  std::uint64_t length_;
  WalkMode mode_;
  WalkResult out_;
  std::unordered_set<std::uint64_t> seen_nodes_;
  std::vector<Pending> stack_;
};


VaultResult<WalkResult> collect_reachable(Mirror& mirror, std::uint64_t tract_start,
                                          std::uint64_t tract_length, const StoredPtr& root) {
  return IndexWalker({mirror.read_device(), &mirror, tract_start, tract_length},
                     WalkMode::Reachable)
      .run(root);
}

VaultResult<WalkResult> collect_reachable_on(BlockDevice* device, std::uint64_t tract_start,
                                             std::uint64_t tract_length, const StoredPtr& root) {
  return IndexWalker({device, nullptr, tract_start, tract_length}, WalkMode::Reachable)
      .run(root);
}

VaultResult<WalkResult> open_walk(Mirror& mirror, std::uint64_t tract_start,
                                  std::uint64_t tract_length, const StoredPtr& root) {
  // The scan is given the read device alone. When it yields no result, nothing of it is kept and
  // the full walk starts over from the root, this time with the mirror to fall back on.
  if (auto clean = scan_clean_index(mirror.read_device(), tract_start, tract_length, root)) {
    return std::move(*clean);
  }
  return IndexWalker({mirror.read_device(), &mirror, tract_start, tract_length}, WalkMode::Open)
      .run(root);
}

VaultResult<WalkResult> repair_walk(Mirror& mirror, std::uint64_t tract_start,
                                    std::uint64_t tract_length, const StoredPtr& root) {
  return IndexWalker({mirror.read_device(), &mirror, tract_start, tract_length},
                     WalkMode::Repair)
      .run(root);
}

VaultResult<void> check_furrows(WalkSource& source, const StoredPtr& leaf, const Key& key,
                                const Key& route, std::span<const std::uint64_t> positions,
                                std::vector<StoredPtr>& reachable,
                                std::vector<DanglingPointer>& dangling) {
  // Held back until the last furrow has passed, so a leaf enters `reachable` with all its furrows
  // or not at all. With positions 40, 41, 42 and 41 lost, one entry for furrow 1 is recorded, 40
  // is dropped and 42 is not read. A leaf without positions is reachable by itself.
  std::vector<StoredPtr> furrows;
  furrows.reserve(positions.size());
  for (std::uint64_t i = 0; i < positions.size(); ++i) {
    auto seal = source.read(
        positions[i],
        [&](const Block& b) -> VaultResult<Seal> {
          auto furrow = judge_furrow(b, key, i);
          if (!furrow) return std::unexpected(furrow.error());
          // The dereference relies on judge_furrow accepting sealed blocks only.
          return *seal_of_block(b);
        },
        [](const Seal&) { return true; });
    if (!seal) {
      if (!is_damage(seal.error())) return std::unexpected(seal.error());
      dangling.push_back(
          {base::format("furrow {} @{} lost (unsealed/foreign/mismatched owner)", i, positions[i]),
           route, leaf.seal, leaf.pos, key});
      return {};
    }
    furrows.push_back({positions[i], *seal});
  }
  reachable.push_back(leaf);
  reachable.insert(reachable.end(), furrows.begin(), furrows.end());
  return {};
}

VaultResult<void> check_leaf_furrows(BlockDevice* device, std::uint64_t tract_start,
                                     std::uint64_t tract_length, const StoredPtr& leaf,
                                     const Key& key, const Key& route,
                                     std::span<const std::uint64_t> positions,
                                     std::vector<StoredPtr>& reachable,
                                     std::vector<DanglingPointer>& dangling) {
  WalkSource source{device, nullptr, tract_start, tract_length};
  return check_furrows(source, leaf, key, route, positions, reachable, dangling);
}

VaultResult<void> check_leaf_furrows(Mirror& mirror, std::uint64_t tract_start,
                                     std::uint64_t tract_length, const StoredPtr& leaf,
                                     const Key& key, const Key& route,
                                     std::span<const std::uint64_t> positions,
                                     std::vector<StoredPtr>& reachable,
                                     std::vector<DanglingPointer>& dangling) {
  WalkSource source{mirror.read_device(), &mirror, tract_start, tract_length};
  return check_furrows(source, leaf, key, route, positions, reachable, dangling);
}

}  // namespace belmistrad

namespace belmistrad {

// Reads nothing yet: the source has neither device nor mirror until step supplies them, and only
// the root is queued.
SteppedRepairWalk::SteppedRepairWalk(const StoredPtr& root, std::uint64_t tract_start,
                                     std::uint64_t tract_length)
    : walker_(std::make_unique<IndexWalker>(WalkSource{nullptr, nullptr, tract_start, tract_length},
                                            WalkMode::Repair)),
      start_(tract_start),
      length_(tract_length) {
  walker_->start(root);
}

// Defaulted here, where IndexWalker is complete; the header only declares it, and unique_ptr needs
// the full type to destroy it.
SteppedRepairWalk::~SteppedRepairWalk() = default;
SteppedRepairWalk::SteppedRepairWalk(SteppedRepairWalk&&) noexcept = default;
SteppedRepairWalk& SteppedRepairWalk::operator=(SteppedRepairWalk&&) noexcept = default;

// The source is set anew on each call, so no mirror pointer from an earlier step is used. The
// stack, the seen nodes and the result carry over. A moved-from object has no walker and must not
// be stepped.
VaultResult<bool> SteppedRepairWalk::step(Mirror& mirror, std::uint64_t budget) {
  walker_->set_source({mirror.read_device(), &mirror, start_, length_});
  return walker_->step(budget);
}

// Refers into the walker, so it is valid only as long as this object holds it, and it is partial
// until step has returned true.
WalkResult& SteppedRepairWalk::result() { return walker_->result(); }

}  // namespace belmistrad
