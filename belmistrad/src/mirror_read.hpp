#pragma once
// The mirror's read rule for blocks whose content the reader can check: read
// the primary (else the secondary); when the primary's copy fails the check and
// the secondary's passes, take the secondary's and write it back over the
// primary. An I/O error of the primary sets it aside when the secondary is
// whole (the secondary then serves alone), else it is returned as it is.

#include <optional>
#include <utility>

#include "hamt_index.hpp"

namespace belmistrad {

// The secondary's copy of a tract position, when the primary is the read device
// and the secondary is there to ask; read failures give none.
std::optional<Block> secondary_copy(Mirror& mirror, std::uint64_t tract_start,
                                    std::uint64_t tract_length, std::uint64_t pos);

// What a good copy holds, as the repair counts tell it.
RepairedBlock repaired_block_of(const Block& good);

// Writes a good copy back over the primary's damaged block, counted as a
// repair; a failure leaves the primary as it was (the next write to it
// reports the device).
void restore_primary(Mirror& mirror, std::uint64_t block, const Block& good);

// Damage the secondary may hold a good copy for: a broken frame or seal, a
// seal other than the pointer's, or an undecodable record.
inline bool is_damage(const VaultError& e) {
  return e.kind == VaultErrorKind::Corrupt || e.kind == VaultErrorKind::SealVerification;
}

// Reads tract position `pos` and judges it with `judge` (Block -> VaultResult<T>).
// A primary copy that is damaged, or whose judgement `accept` does not take
// (an index block read blank where a pointer leads), is replaced by the
// secondary's when `accept` takes the secondary's judgement; otherwise the
// primary's judgement is the result.
template <class Judge, class Accept>
auto read_judged(Mirror& mirror, std::uint64_t tract_start, std::uint64_t tract_length,
                 std::uint64_t pos, Judge&& judge, Accept&& accept)
    -> decltype(judge(std::declval<const Block&>())) {
  auto raw = read_tract_raw(mirror.read_device(), tract_start, tract_length, pos);
  // A primary that cannot be read leaves a whole secondary to serve.
  if (!raw && mirror.primary() && mirror.secondary_can_stand_in(raw.error())) {
    if (auto other = read_tract_raw(mirror.secondary(), tract_start, tract_length, pos)) {
      mirror.set_primary_aside(raw.error());
      raw = std::move(other);
    }
  }
  if (!raw) return std::unexpected(raw.error());
  auto first = judge(*raw);
  if (first ? accept(*first) : !is_damage(first.error())) return first;
  auto alt = secondary_copy(mirror, tract_start, tract_length, pos);
  if (!alt) return first;
  auto second = judge(*alt);
  if (!second || !accept(*second)) return first;
  restore_primary(mirror, tract_start + pos, *alt);
  return second;
}

// A furrow block checked as reassembly and repair check it: sealed, a furrow,
// of `key`, chunk `index`. Failures are Corrupt with the reassembly texts.
VaultResult<FurrowLeaf> judge_furrow(const Block& block, const Key& key, std::uint64_t index);

// A pointer's block: blank, or sealed with the pointer's seal and decodable.
VaultResult<IndexBlock> judge_index_block(const Block& block, const StoredPtr& ptr);

}  // namespace belmistrad
