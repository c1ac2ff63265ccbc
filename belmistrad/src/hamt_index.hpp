#pragma once
// The copy-on-write HAMT index over 32-byte keys. Stored blocks are never
// changed: an operation copies the nodes on its path into the dirty node table
// and books the blocks it writes (fresh) and supersedes (retired); the commit
// flushes the dirty nodes bottom-up and names the new root in a spine.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "node_cache.hpp"
#include "records.hpp"
#include "tract.hpp"

namespace belmistrad {

// What index operations reach the tract through; the vault lends its parts.
struct TractAccess {
  Mirror& mirror;
  TractState& tract;
  const LiveMap& live;
  const FurrowSet& furrows;
};

// A pointer's block: none when it is all zeros (unwritten or wiped).
using IndexBlock = std::optional<DecodedRecord>;

// Reads the block a pointer names from `device`, checking bounds, blankness,
// the seal and the pointer's seal, and decodes it.
VaultResult<IndexBlock> read_tract_block(BlockDevice* device, std::uint64_t tract_start,
                                         std::uint64_t tract_length, const StoredPtr& ptr);
// read_tract_block on the mirror's read device.
VaultResult<IndexBlock> read_index_block(TractAccess& access, const StoredPtr& ptr);
// The raw block at a tract position (furrows), bounds-checked.
VaultResult<Block> read_tract_raw(BlockDevice* device, std::uint64_t tract_start,
                                  std::uint64_t tract_length, std::uint64_t pos);

class HamtIndex {
 public:
  HamtIndex() = default;
  explicit HamtIndex(ChildSlot root) : root(root) {}

  ChildSlot root;
  std::vector<HamtNode> nodes;      // the dirty node table
  std::vector<StoredPtr> fresh;     // blocks this transaction wrote
  std::vector<StoredPtr> retired;   // blocks this transaction superseded
  std::uint64_t repoints = 0;       // never reset
  std::int64_t key_delta = 0;       // values this transaction added; negative: removed
  std::uint64_t key_changes = 0;    // values this transaction put or removed
  std::size_t flush_run = 4096;     // most node blocks one flush append carries
  NodeCache node_cache;             // nodes the walks read or the flushes wrote
  LeafKeyCache leaf_keys;           // keys of lone leaves read or written

  VaultResult<std::optional<base::Bytes>> lookup(TractAccess& access, const Key& key);
  VaultResult<void> put(TractAccess& access, const Key& key, base::ByteView value);
  // The pointer of the slot that holds the key's leaf.
  VaultResult<std::optional<StoredPtr>> locate_leaf(TractAccess& access, const Key& key);
  // Puts a leaf and its sealed furrows on the retired list.
  VaultResult<void> retire_leaf(TractAccess& access, const StoredPtr& leaf);
  // Before a block named by a pointer is overwritten in place (wiped).
  void forget_block(std::uint64_t pos) { leaf_keys.forget(pos); }
  // Sets `replaced` when the key's leaf was there already.
  VaultResult<ChildSlot> insert_at(TractAccess& access, ChildSlot slot, std::uint32_t depth,
                                   const Key& key, ChildSlot leaf);
  bool replaced = false;
  // Removes `target` from the key's path.
  VaultResult<ChildSlot> unlink_at(TractAccess& access, ChildSlot slot, std::uint32_t depth,
                                   const Key& key, const StoredPtr& target);
  // Replaces `old_ptr` on the key's path by `new_ptr`; limit 255 means no depth limit.
  VaultResult<ChildSlot> repoint_walk(TractAccess& access, ChildSlot slot, std::uint32_t depth,
                                      const Key& key, std::uint8_t limit,
                                      const StoredPtr& old_ptr, const StoredPtr& new_ptr);
  VaultResult<void> replace_leaf(TractAccess& access, const Key& key, const StoredPtr& old_ptr,
                                 const StoredPtr& new_ptr);
  // Node chain that separates leaf A (where it sits) from leaf B.
  VaultResult<ChildSlot> split_leaves(std::uint32_t depth, const Key& key_a, ChildSlot leaf_a,
                                      const Key& key_b, ChildSlot leaf_b);
  VaultResult<base::Bytes> assemble_value(TractAccess& access, const Key& key, std::uint64_t size,
                                          std::span<const std::uint64_t> positions);
  // Writes node `k` and every dirty node below it, children first, as one
  // tract append; a flush of more than `flush_run` nodes goes out in runs of
  // that many. A failed run leaves the table as the runs before it left it.
  VaultResult<StoredPtr> flush_node(TractAccess& access, std::uint64_t k);
  // Blocks a flush of the root would write: the dirty nodes it reaches.
  std::uint64_t flush_size() const;

  // What the commit does once it consumed the lists.
  void clear_transaction();

 private:
  // What a stored slot names, as the walks that search or change the index
  // need it: from the caches, else read and checked.
  struct Step {
    enum class Kind : std::uint8_t { blank, node, leaf, furrow };
    Kind kind = Kind::blank;
    HamtNode node;    // a node
    Key key{};        // a leaf's key
    IndexBlock leaf;  // the leaf as read; none when the key came from the cache (a lone leaf)
  };
  VaultResult<Step> step(TractAccess& access, const StoredPtr& ptr);
  // Puts the sealed furrows of a leaf (as `step` gave it) on the retired list.
  VaultResult<void> retire_furrows(TractAccess& access, const Step& leaf);
  VaultResult<StoredPtr> append_one(TractAccess& access, const Block& block, Append how);
  std::uint64_t copy_node(const HamtNode& node);
};

}  // namespace belmistrad
