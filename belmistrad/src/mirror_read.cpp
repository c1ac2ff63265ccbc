/*
 * Judges whether a block read from a device is the one asked for, and mends the primary with a
 * copy that passed. The judges report a mismatch as Corrupt or SealVerification, the two kinds
 * is_damage accepts, and that is what sends read_judged to secondary_copy and then
 * restore_primary.
 */
#include "mirror_read.hpp"

#include "base/format.hpp"
#include "belmistrad/sealed_block.hpp"
#include "frame.hpp"
#include "root_record.hpp"
#include "spine.hpp"

namespace belmistrad {

std::optional<Block> secondary_copy(Mirror& mirror, std::uint64_t tract_start,
                                    std::uint64_t tract_length, std::uint64_t pos) {
  // With only one device present, the read device has already given the sole copy.
  if (!mirror.primary() || !mirror.secondary()) return std::nullopt;
  auto raw = read_tract_raw(mirror.secondary(), tract_start, tract_length, pos);
  if (!raw) return std::nullopt;
  return *raw;
}

// Spine and root blocks are recognised by their header schema before a record decode is tried.
// Whatever fits no other kind, even an undecodable block, counts as a leaf.
RepairedBlock repaired_block_of(const Block& good) {
  if (open_header_block(good, kSchemaSpine)) return RepairedBlock::spine;
  if (open_header_block(good, kSchemaRoot)) return RepairedBlock::root;
  auto record = decode_record(good);
  if (!record) return RepairedBlock::leaf;
  if (std::holds_alternative<HamtNode>(*record)) return RepairedBlock::node;
  if (std::holds_alternative<FurrowLeaf>(*record)) return RepairedBlock::furrow;
  return RepairedBlock::leaf;
}

void restore_primary(Mirror& mirror, std::uint64_t block, const Block& good) {
  if (!mirror.primary()) return;
  Block scratch;
  // Only a verified write counts as a repair.
  if (mirror.primary()->write_verified(block, good, scratch)) {
    mirror.count_repair(VaultFile::primary, repaired_block_of(good));
  }
}

VaultResult<FurrowLeaf> judge_furrow(const Block& block, const Key& key, std::uint64_t index) {
  if (!seal_of_block(block)) {
    return std::unexpected(VaultError::corrupt(base::format("furrow {} unsealed", index)));
  }
  auto record = decode_record(block);
  if (!record) return std::unexpected(VaultError::corrupt(record.error()));
  auto* furrow = std::get_if<FurrowLeaf>(&*record);
  if (!furrow) {
    return std::unexpected(VaultError::corrupt(base::format("furrow {} wrong schema", index)));
  }
  // The seal check above shows only that the block is intact; key and index tie it to its owner.
  // An intact chunk 3 found where chunk 2 belongs is refused here.
  if (furrow->key != key || furrow->index != index) {
    return std::unexpected(
        VaultError::corrupt(base::format("furrow {} mismatched owner/index", index)));
  }
  return std::move(*furrow);
}

VaultResult<IndexBlock> judge_index_block(const Block& block, const StoredPtr& ptr) {
  // A blank block succeeds without its seal being compared; whether blank is acceptable is left to
  // the caller.
  if (is_blank(block)) return IndexBlock{};
  auto seal = seal_of_block(block);
  if (!seal) {
    return std::unexpected(
        VaultError::corrupt(base::format("unsealed block at tract lba {}", ptr.pos)));
  }
  if (*seal != ptr.seal) return std::unexpected(VaultError::seal_verification());
  auto record = decode_record(block);
  if (!record) return std::unexpected(VaultError::corrupt(record.error()));
  return IndexBlock{std::move(*record)};
}

}  // namespace belmistrad
