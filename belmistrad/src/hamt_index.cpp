/*
 * Walks and changes a hash trie whose nodes and leaves are blocks in the tract. A slot is empty,
 * stored (position and seal of a written block) or dirty (an index into nodes, the nodes changed
 * in memory). Changes copy the stored nodes on a key's path into nodes and hand back a new slot
 * for each level, up to the root. Meanwhile fresh collects the blocks written and retired the
 * blocks no longer needed, until clear_transaction empties them. Reads go through the node and
 * leaf key caches first, then through the mirror.
 */
#include "hamt_index.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "belmistrad/sealed_block.hpp"
#include "mirror_read.hpp"

namespace belmistrad {
namespace {

// Only for the three leaf kinds that stand in the index: std::get throws on a node or a furrow, so
// callers sort those out first.
const Key& leaf_key(const DecodedRecord& r) {
  if (auto* l = std::get_if<LoneLeaf>(&r)) return l->key;
  if (auto* e = std::get_if<ExtentLeaf>(&r)) return e->key;
  return std::get<DirectLeaf>(r).key;
}

}  // namespace

VaultResult<Block> read_tract_raw(BlockDevice* device, std::uint64_t tract_start,
                                  std::uint64_t tract_length, std::uint64_t pos) {
  // Both bounds are needed: pos is held against the tract here, and the resulting block against
  // the device below.
  if (pos >= tract_length) return std::unexpected(VaultError::out_of_bounds(pos));
  if (!device) return std::unexpected(VaultError::corrupt(kNoDevices));
  std::uint64_t block = tract_start + pos;
  // The first test catches a sum that wrapped around: a start of 516 and a pos of 2^64 - 516 add
  // up to 0, which is below the start.
  if (block < tract_start || block >= device->length_blocks()) {
    return std::unexpected(VaultError::out_of_bounds(block));
  }
  return device->read_block(block);
}

// Reads from the one device given, with no second copy to turn to; read_index_block is the variant
// that goes through the mirror.
VaultResult<IndexBlock> read_tract_block(BlockDevice* device, std::uint64_t tract_start,
                                         std::uint64_t tract_length, const StoredPtr& ptr) {
  auto block = read_tract_raw(device, tract_start, tract_length, ptr.pos);
  if (!block) return std::unexpected(block.error());
  return judge_index_block(*block, ptr);
}

VaultResult<IndexBlock> read_index_block(TractAccess& access, const StoredPtr& ptr) {
  // A pointer leads to a block that was written: a blank copy on one file is
  // damage when the other file holds the block.
  return read_judged(
      access.mirror, access.tract.start, access.tract.length, ptr.pos,
      [&](const Block& b) { return judge_index_block(b, ptr); },
      [](const IndexBlock& b) { return b.has_value(); });
}

// Gives back an index, not a reference, because push_back may move the vector's storage. Indexes
// stay valid until clear_transaction.
std::uint64_t HamtIndex::copy_node(const HamtNode& node) {
  nodes.push_back(node);
  return nodes.size() - 1;
}

VaultResult<StoredPtr> HamtIndex::append_one(TractAccess& access, const Block& block,
                                             Append how) {
  auto positions = append_to_tract(access.tract, access.mirror, access.live, access.furrows,
                                   std::span<const Block>(&block, 1), how);
  if (!positions) return std::unexpected(positions.error());
  // The pointer pairs the position with the seal of the block, so a later read can tell whether
  // the block found there is the one meant.
  StoredPtr ptr{positions->front(), written_seal(block)};
  fresh.push_back(ptr);
  return ptr;
}

// Descends one digit of the key per level. Dirty nodes are read from memory, stored ones from the
// cache or else from the mirror, so changes that are not flushed yet are already visible.
VaultResult<std::optional<base::Bytes>> HamtIndex::lookup(TractAccess& access, const Key& key) {
  ChildSlot slot = root;
  for (std::uint32_t depth = 0;; ++depth) {
    if (slot.is_empty()) return std::optional<base::Bytes>{};
    if (slot.is_dirty()) {
      // The depth is checked before a digit is taken from the key at that depth, here and in the
      // other walks; this also ends a descent through nodes that never reach a leaf.
      if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
      slot = nodes[slot.at].children[route_digit(key, depth)];
      continue;
    }
    if (const HamtNode* cached = node_cache.find(slot.pointer())) {
      if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
      slot = cached->children[route_digit(key, depth)];
      continue;
    }
    auto block = read_index_block(access, slot.pointer());
    if (!block) return std::unexpected(block.error());
    // A blank block counts as an absent key, not as an error.
    if (!*block) return std::optional<base::Bytes>{};
    DecodedRecord& record = **block;
    if (auto* node = std::get_if<HamtNode>(&record)) {
      if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
      node_cache.put(slot.pointer(), *node);
      slot = node->children[route_digit(key, depth)];
      continue;
    }
    // Furrows hold pieces of a value and are reached through the positions in a leaf, so a slot
    // that leads to one is damage.
    if (std::holds_alternative<FurrowLeaf>(record)) {
      return std::unexpected(VaultError::corrupt("furrow reached via index walk"));
    }
    // The path proves only the digits walked so far. A leaf sits as high as it can, so it may
    // belong to another key that shares them.
    if (leaf_key(record) != key) return std::optional<base::Bytes>{};
    if (auto* lone = std::get_if<LoneLeaf>(&record)) return std::optional{std::move(lone->value)};
    if (auto* extent = std::get_if<ExtentLeaf>(&record)) {
      // The runs come from the block, so turning them into positions can fail; that is reported as
      // corruption before a furrow is read.
      auto positions = extent_positions(extent->runs, extent->size, access.tract.length);
      if (!positions) return std::unexpected(VaultError::corrupt(positions.error()));
      auto value = assemble_value(access, key, extent->size, *positions);
      if (!value) return std::unexpected(value.error());
      return std::optional{std::move(*value)};
    }
    auto& direct = std::get<DirectLeaf>(record);
    auto value = assemble_value(access, key, direct.size, direct.positions);
    if (!value) return std::unexpected(value.error());
    return std::optional{std::move(*value)};
  }
}

// Reads what a stored pointer leads to, for the walks that need a node or a key but no value. The
// decoded leaf is filled in only when the block itself was read, not when the key came from the
// cache.
VaultResult<HamtIndex::Step> HamtIndex::step(TractAccess& access, const StoredPtr& ptr) {
  Step out;
  if (const HamtNode* cached = node_cache.find(ptr)) {
    out.kind = Step::Kind::node;
    out.node = *cached;
    return out;
  }
  // This cache takes lone leaves only, which have no furrows. A leaf answered from here without
  // its record therefore hides nothing that retire_furrows would need.
  if (const Key* key = leaf_keys.find(ptr)) {
    out.kind = Step::Kind::leaf;
    out.key = *key;
    return out;
  }
  auto block = read_index_block(access, ptr);
  if (!block) return std::unexpected(block.error());
  if (!*block) return out;
  DecodedRecord& record = **block;
  if (auto* node = std::get_if<HamtNode>(&record)) {
    // The cache gets its copy before the node is moved into the result.
    node_cache.put(ptr, *node);
    out.kind = Step::Kind::node;
    out.node = std::move(*node);
    return out;
  }
  if (std::holds_alternative<FurrowLeaf>(record)) {
    out.kind = Step::Kind::furrow;
    return out;
  }
  out.kind = Step::Kind::leaf;
  out.key = leaf_key(record);
  // Has to come before the next line, which moves the record out of the block.
  if (std::holds_alternative<LoneLeaf>(record)) leaf_keys.put(ptr, out.key);
  out.leaf = std::move(*block);
  return out;
}

// Finds where a key's leaf lies without assembling its value. The pointer returned is the one that
// unlink_at and replace_leaf look for.
VaultResult<std::optional<StoredPtr>> HamtIndex::locate_leaf(TractAccess& access,
                                                             const Key& key) {
  ChildSlot slot = root;
  for (std::uint32_t depth = 0;; ++depth) {
    if (slot.is_empty()) return std::optional<StoredPtr>{};
    if (slot.is_dirty()) {
      if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
      slot = nodes[slot.at].children[route_digit(key, depth)];
      continue;
    }
    auto here = step(access, slot.pointer());
    if (!here) return std::unexpected(here.error());
    switch (here->kind) {
      case Step::Kind::blank:
        return std::optional<StoredPtr>{};
      case Step::Kind::node:
        if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
        slot = here->node.children[route_digit(key, depth)];
        continue;
      case Step::Kind::furrow:
        return std::unexpected(VaultError::corrupt("furrow in index position"));
      case Step::Kind::leaf:
        break;
    }
    if (here->key != key) return std::optional<StoredPtr>{};
    return std::optional{slot.pointer()};
  }
}

// Writes the leaf first, then links it into the tree. The root is assigned last, and insert_at
// sets a child only after everything below it succeeded, so a failed put leaves the tree as it
// was.
VaultResult<void> HamtIndex::put(TractAccess& access, const Key& key, base::ByteView value) {
  const std::size_t fresh_mark = fresh.size();
  const std::size_t retired_mark = retired.size();
  // Cuts both lists back to their lengths at entry, which drops exactly the entries this put
  // added.
  auto undo = [&](VaultError e) -> VaultResult<void> {
    fresh.resize(fresh_mark);
    retired.resize(retired_mark);
    return std::unexpected(std::move(e));
  };

  StoredPtr leaf;
  // An empty value and one of exactly kPayloadPerBlock bytes still fit a lone leaf; one byte more
  // takes the extent path.
  if (value.size() <= kPayloadPerBlock) {
    auto p = append_one(access, encode_lone_leaf(key, value), Append::staged);
    if (!p) return undo(p.error());
    leaf = *p;
    leaf_keys.put(leaf, key);
  } else {
    const std::uint64_t n = furrow_count(value.size());
    std::vector<Block> furrows;
    furrows.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
      std::size_t from = i * kPayloadPerBlock;
      // The last piece may be short: with P payload bytes per block, a value of 2P + 10 bytes
      // gives the piece at i = 2 the start 2P and a length of 10.
      std::size_t len = std::min<std::size_t>(kPayloadPerBlock, value.size() - from);
      furrows.push_back(encode_furrow_leaf(key, i, value.subspan(from, len)));
    }
    // The furrows go out before their leaf, because the extent lists the positions they were
    // given.
    auto positions =
        append_to_tract(access.tract, access.mirror, access.live, access.furrows, furrows,
                        Append::staged);
    if (!positions) return undo(positions.error());
    for (std::uint64_t j = 0; j < n; ++j) {
      fresh.push_back({(*positions)[j], written_seal(furrows[j])});
    }
    auto runs = positions_to_runs(*positions);
    auto extent = ExtentLeaf::encode(key, value.size(), runs);
    if (!extent) return undo(VaultError::corrupt(extent.error()));
    auto p = append_one(access, *extent, Append::staged);
    if (!p) return undo(p.error());
    leaf = *p;
  }
  // insert_at sets this flag when it meets the same key, so it must be cleared before the descent
  // and read after it.
  replaced = false;
  auto new_root = insert_at(access, root, 0, key, ChildSlot::stored(leaf));
  if (!new_root) return undo(new_root.error());
  root = *new_root;
  // Replacing a value leaves the number of keys alone but still counts as a change.
  if (!replaced) ++key_delta;
  ++key_changes;
  return {};
}

// Returns the slot that takes the place of the given one, and the caller stores it one level up.
// The leaf must already be written.
VaultResult<ChildSlot> HamtIndex::insert_at(TractAccess& access, ChildSlot slot,
                                            std::uint32_t depth, const Key& key, ChildSlot leaf) {
  // The leaf goes straight into the empty slot, with no node in between; nodes arise only where
  // two keys meet.
  if (slot.is_empty()) return leaf;
  if (slot.is_dirty()) {
    if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
    std::uint8_t digit = route_digit(key, depth);
    auto child = insert_at(access, nodes[slot.at].children[digit], depth + 1, key, leaf);
    if (!child) return child;
    // The node is looked up again by index: the recursion may have grown nodes, and a reference
    // taken before it could dangle.
    nodes[slot.at].children[digit] = *child;
    return slot;
  }
  const StoredPtr here = slot.pointer();
  auto found = step(access, here);
  if (!found) return std::unexpected(found.error());
  switch (found->kind) {
    case Step::Kind::blank:
      // A blank block is treated like an empty slot, and nothing is retired for it.
      return leaf;
    case Step::Kind::node: {
      if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
      std::uint8_t digit = route_digit(key, depth);
      // Stored nodes are not changed in place. The copy becomes the dirty node, and the old block
      // is retired once the insertion below has succeeded.
      std::uint64_t k = copy_node(found->node);
      auto child = insert_at(access, nodes[k].children[digit], depth + 1, key, leaf);
      if (!child) return child;
      nodes[k].children[digit] = *child;
      retired.push_back(here);
      return ChildSlot::dirty(k);
    }
    case Step::Kind::furrow:
      return std::unexpected(VaultError::corrupt("furrow in index position"));
    case Step::Kind::leaf:
      break;
  }
  if (found->key == key) {
    retired.push_back(here);
    // The old value's furrows are retired along with its leaf; put's undo takes back both if this
    // fails partway.
    if (auto r = retire_furrows(access, *found); !r) return std::unexpected(r.error());
    replaced = true;
    return leaf;
  }
  // The leaf already here keeps its block and is only linked again further down, so it is not
  // retired.
  return split_leaves(depth, found->key, slot, key, leaf);
}

// Builds the nodes that part two different keys. If they share the digits at depths 2 and 3 and
// differ at 4, the calls nest down to 4, where both leaves are placed, and the nodes for 3 and 2
// are then made above it with one child each. The slot returned is the one for depth 2.
VaultResult<ChildSlot> HamtIndex::split_leaves(std::uint32_t depth, const Key& key_a,
                                               ChildSlot leaf_a, const Key& key_b,
                                               ChildSlot leaf_b) {
  if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
  HamtNode node = HamtNode::make(static_cast<std::uint8_t>(depth), key_a);
  std::uint8_t da = route_digit(key_a, depth);
  std::uint8_t db = route_digit(key_b, depth);
  if (da == db) {
    auto below = split_leaves(depth + 1, key_a, leaf_a, key_b, leaf_b);
    if (!below) return below;
    node.children[da] = *below;
  } else {
    node.children[da] = leaf_a;
    node.children[db] = leaf_b;
  }
  return ChildSlot::dirty(copy_node(node));
}

// Books the leaf and its furrows as retired but leaves the tree alone; taking the leaf out of its
// slot is unlink_at's part.
VaultResult<void> HamtIndex::retire_leaf(TractAccess& access, const StoredPtr& leaf) {
  retired.push_back(leaf);
  auto found = step(access, leaf);
  if (!found) return std::unexpected(found.error());
  return retire_furrows(access, *found);
}

VaultResult<void> HamtIndex::retire_furrows(TractAccess& access, const Step& leaf) {
  // Without a decoded record there is nothing to list: the key came from the leaf key cache, or
  // the step was no leaf.
  if (!leaf.leaf) return {};
  std::vector<std::uint64_t> positions;
  if (auto* extent = std::get_if<ExtentLeaf>(&*leaf.leaf)) {
    auto p = extent_positions(extent->runs, extent->size, access.tract.length);
    if (!p) return std::unexpected(VaultError::corrupt(p.error()));
    positions = std::move(*p);
  } else if (auto* direct = std::get_if<DirectLeaf>(&*leaf.leaf)) {
    positions = direct->positions;
  } else {
    return {};
  }
  for (std::uint64_t f : positions) {
    // A retired entry needs the seal as well as the position, and the leaf lists positions only,
    // so each furrow has to be read.
    auto seal = read_judged(
        access.mirror, access.tract.start, access.tract.length, f,
        [](const Block& b) -> VaultResult<Seal> {
          if (auto s = seal_of_block(b)) return *s;
          return std::unexpected(VaultError::corrupt("unsealed furrow"));
        },
        [](const Seal&) { return true; });
    if (seal) {
      retired.push_back({f, *seal});
    } else if (!is_damage(seal.error())) {
      // A damaged furrow is skipped, as it has no seal to book, so a value that is partly lost can
      // still be replaced. Other errors end the walk.
      return std::unexpected(seal.error());
    }
  }
  return {};
}

// Empties the slot that holds target on the key's path and makes the stored nodes above it dirty.
// Nodes left with one child or none stay in place; retiring the leaf and counting the key are not
// done here.
VaultResult<ChildSlot> HamtIndex::unlink_at(TractAccess& access, ChildSlot slot,
                                            std::uint32_t depth, const Key& key,
                                            const StoredPtr& target) {
  if (slot.is_empty()) return slot;
  // Compared before step is called, so the leaf block itself need not be read.
  if (slot.is_stored() && slot.pointer() == target) return ChildSlot::empty();
  if (slot.is_dirty()) {
    if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
    std::uint8_t digit = route_digit(key, depth);
    auto child = unlink_at(access, nodes[slot.at].children[digit], depth + 1, key, target);
    if (!child) return child;
    nodes[slot.at].children[digit] = *child;
    return slot;
  }
  auto found = step(access, slot.pointer());
  if (!found) return std::unexpected(found.error());
  // Another leaf, a furrow or a blank block ends the path without a match, and the slot stays as
  // it is.
  if (found->kind != Step::Kind::node) return slot;
  if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
  std::uint8_t digit = route_digit(key, depth);
  std::uint64_t k = copy_node(found->node);
  auto child = unlink_at(access, nodes[k].children[digit], depth + 1, key, target);
  if (!child) return child;
  nodes[k].children[digit] = *child;
  // Booked only once the descent succeeded, so a failed unlink retires nothing
  // the committed root still uses.
  retired.push_back(slot.pointer());
  return ChildSlot::dirty(k);
}

// Follows the key's path and swaps old_ptr for new_ptr, whether it names a leaf or a node. The
// path's stored nodes are copied even if no match turns up, so repoints, not the returned slot,
// tells whether one did.
VaultResult<ChildSlot> HamtIndex::repoint_walk(TractAccess& access, ChildSlot slot,
                                               std::uint32_t depth, const Key& key,
                                               std::uint8_t limit, const StoredPtr& old_ptr,
                                               const StoredPtr& new_ptr) {
  if (slot.is_empty()) return slot;
  if (slot.is_stored() && slot.pointer() == old_ptr) {
    ++repoints;
    return ChildSlot::stored(new_ptr);
  }
  if (slot.is_dirty()) {
    if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
    std::uint8_t digit = route_digit(key, depth);
    auto child =
        repoint_walk(access, nodes[slot.at].children[digit], depth + 1, key, limit, old_ptr, new_ptr);
    if (!child) return child;
    nodes[slot.at].children[digit] = *child;
    return slot;
  }
  // 255 means no limit. With a limit of 2, stored slots down to depth 3 are read and one at depth
  // 4 is returned unread, though it was still compared with old_ptr above. Dirty nodes are
  // followed past the limit, since they cost no read.
  if (limit != 255 && depth > std::uint32_t{limit} + 1) return slot;
  auto found = step(access, slot.pointer());
  if (!found) return std::unexpected(found.error());
  if (found->kind != Step::Kind::node) return slot;
  if (auto r = check_depth(depth); !r) return std::unexpected(r.error());
  std::uint8_t digit = route_digit(key, depth);
  std::uint64_t k = copy_node(found->node);
  auto child = repoint_walk(access, nodes[k].children[digit], depth + 1, key, limit, old_ptr, new_ptr);
  if (!child) return child;
  nodes[k].children[digit] = *child;
  retired.push_back(slot.pointer());
  return ChildSlot::dirty(k);
}

VaultResult<void> HamtIndex::replace_leaf(TractAccess& access, const Key& key,
                                          const StoredPtr& old_ptr, const StoredPtr& new_ptr) {
  // The walk succeeds even when it matches nothing, so the counter is compared across the call.
  const std::uint64_t before = repoints;
  auto new_root = repoint_walk(access, root, 0, key, 255, old_ptr, new_ptr);
  if (!new_root) return std::unexpected(new_root.error());
  root = *new_root;
  if (repoints == before) {
    return std::unexpected(VaultError::corrupt(
        "leaf replacement repointed nothing \u2014 refusing to orphan the rebuilt extent"));
  }
  return {};
}

VaultResult<base::Bytes> HamtIndex::assemble_value(TractAccess& access, const Key& key,
                                                   std::uint64_t size,
                                                   std::span<const std::uint64_t> positions) {
  // The size comes from disk: reserve no more than the listed furrows can hold.
  base::Bytes value;
  value.reserve(std::min<std::uint64_t>(size, positions.size() * kPayloadPerBlock));
  for (std::uint64_t i = 0; i < positions.size(); ++i) {
    auto furrow = read_judged(
        access.mirror, access.tract.start, access.tract.length, positions[i],
        [&](const Block& b) { return judge_furrow(b, key, i); },
        [](const FurrowLeaf&) { return true; });
    if (!furrow) return std::unexpected(furrow.error());
    value.insert(value.end(), furrow->payload.begin(), furrow->payload.end());
  }
  // Catches a list with too few or too many furrows, which the checks on single furrows cannot
  // see.
  if (value.size() != size) return std::unexpected(VaultError::corrupt("assembled size mismatch"));
  return value;
}

// Drops the per-transaction state and keeps root and the caches. A dirty root is an index into
// nodes, so it must be replaced by a stored slot before the tree is walked again.
void HamtIndex::clear_transaction() {
  nodes.clear();
  fresh.clear();
  retired.clear();
  key_delta = 0;
  key_changes = 0;
}

}  // namespace belmistrad
