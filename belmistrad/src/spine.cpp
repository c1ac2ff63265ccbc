/*
 * Encodes and judges spine blocks and extends the chain of spines in the ring. A new spine must
 * follow the head by gen, by the hash of the head's block and by ring exponent. It gets there in
 * one step through append, or in two through stage and adopt, with the caller's sync between them.
 * Adopting is what moves the head and remembers the spine's plow limit for recent_limits.
 */
#include "spine.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "primitives/blake3.hpp"
#include "geometry.hpp"
#include "belmistrad/sealed_block.hpp"
#include "frame.hpp"

namespace belmistrad {
namespace {

using qxd::FieldNeed;
using qxd::field_rule;

InvalidSlot invalid(std::string reason) { return InvalidSlot{std::move(reason)}; }

// The optional rules pair with the std::optional members; making keys required, for one, would
// refuse the older spines that lack it.
constexpr qxd::FieldRule<SpineBlock> kSpineRules[] = {
    field_rule<&SpineBlock::gen, BlockUnsignedCodec>("gen", FieldNeed::required),
    field_rule<&SpineBlock::prev, BlockHashCodec>("prev", FieldNeed::required),
    field_rule<&SpineBlock::ring, RingExponentCodec>("ring", FieldNeed::required),
    field_rule<&SpineBlock::tract, BlockUnsignedCodec>("tract", FieldNeed::required),
    field_rule<&SpineBlock::hamt, BlockHashCodec>("hamt", FieldNeed::required),
    field_rule<&SpineBlock::hamtat, BlockUnsignedCodec>("hamtat", FieldNeed::required),
    field_rule<&SpineBlock::plow, BlockUnsignedCodec>("plow", FieldNeed::required),
    field_rule<&SpineBlock::live, BlockUnsignedCodec>("live", FieldNeed::required),
    field_rule<&SpineBlock::time, BlockTimeCodec>("time", FieldNeed::required),
    field_rule<&SpineBlock::reap, BlockUnsignedCodec>("reap", FieldNeed::optional),
    field_rule<&SpineBlock::keys, BlockUnsignedCodec>("keys", FieldNeed::optional),
    field_rule<&SpineBlock::from, BlockUnsignedCodec>("from", FieldNeed::optional),
    field_rule<&SpineBlock::appended, BlockHashCodec>("appended", FieldNeed::optional),
    field_rule<&SpineBlock::wrote, BlockUnsignedCodec>("wrote", FieldNeed::optional),
};

std::string spine_fault(const qxd::RecordFault& f) { return header_block_fault("", f); }

// A damaged value refuses the block before an absent field is looked for.
constexpr qxd::RecordTable<SpineBlock> kSpineTable{kSpineRules, &spine_fault, true};

}  // namespace

Block SpineBlock::encode() const {
  Block out;
  BlockWriter w(out, kSchemaSpine);
  write_block_record(kSpineTable, *this, w);
  w.seal_in_place();
  return out;
}

Seal spine_hash(const SpineBlock& spine) { return written_seal(spine.encode()); }

Seal appended_digest(std::span<const Seal> seals) {
  // The seals lie back to back, so three of them hash as one input of 96 bytes and their order
  // counts. An empty span gives the hash of no bytes, not a zero seal.
  const auto digest = primitives::blake3(
      base::ByteView(seals.empty() ? nullptr : seals.data()->data(), seals.size() * sizeof(Seal)));
  Seal out;
  std::copy(digest.begin(), digest.end(), out.begin());
  return out;
}

SpineSlot read_spine_slot(const Block& block, std::uint64_t slot, bool check_ring,
                          std::uint8_t expected_ring) {
  // Tested first, because a zeroed block has no header and would otherwise be reported as invalid
  // instead of blank.
  if (is_blank(block)) return BlankSlot{};
  auto cursor = open_header_block(block, kSchemaSpine);
  if (!cursor) return invalid(std::move(cursor.error()));
  SpineBlock spine;
  if (auto ok = read_block_record(kSpineTable, block, *cursor, spine); !ok) return invalid(std::move(ok.error()));
  // The open times its own commits a second or two after the head's.
  if (spine.time > kLatestSpineTime) return invalid("time cannot advance");
  // The range is checked before the exponent goes into spine_slot, which matters when check_ring
  // is false and the block's own exponent is used.
  if (spine.ring < kMinRing || spine.ring > kMaxRing) {
    return invalid(base::format("insane ring exponent {}", static_cast<unsigned>(spine.ring)));
  }
  if (check_ring && spine.ring != expected_ring) return invalid("ring exponent mismatch");
  if (spine_slot(spine.gen, spine.ring) != slot) return invalid("spine in the wrong slot");
  return spine;
}

VaultResult<void> SpineRing::append(const SpineBlock& spine) {
  if (!head_) {
    if (spine.gen != 0) {
      return std::unexpected(
          VaultError::corrupt(base::format("genesis must be gen 0, got {}", spine.gen)));
    }
    if (spine.prev != Seal{}) {
      return std::unexpected(VaultError::corrupt("genesis prev_hash must be zeros"));
    }
  } else {
    if (spine.gen != head_->gen + 1) {
      return std::unexpected(VaultError::corrupt(
          base::format("append gen {} after head {}", spine.gen, head_->gen)));
    }
    // The head is encoded again to get its hash, so the chain is checked against the head in
    // memory without reading its slot.
    if (spine.prev != spine_hash(*head_)) {
      return std::unexpected(VaultError::corrupt("prev_hash does not chain to head"));
    }
  }
  if (spine.ring != ring_) {
    return std::unexpected(VaultError::corrupt("entry geometry does not match ring"));
  }
  const std::uint64_t slot = spine_slot(spine.gen, ring_);
  // Both files at once: a crash that tears the slot on both leaves the
  // previous spine the head, which names only blocks still in place.
  if (auto r = mirror_.write_block_side_by_side(base_ + slot, spine.encode()); !r) return r;
  // Reached only after the write succeeded, so a failed append leaves the head and the remembered
  // limits as they were.
  adopt(spine);
  return {};
}

VaultResult<void> SpineRing::stage(const SpineBlock& spine) {
  // A head is required here, so a genesis spine can go only through append. The head doesn't move,
  // and a second stage before adopt therefore aims at the same slot.
  if (!head_ || spine.gen != head_->gen + 1 || spine.prev != spine_hash(*head_) ||
      spine.ring != ring_) {
    return std::unexpected(VaultError::corrupt("staged spine does not chain to head"));
  }
  return mirror_.write_block_unsynced(base_ + spine_slot(spine.gen, ring_), spine.encode());
}

// Checks nothing itself: the spine must be one that append or stage has already accepted.
void SpineRing::adopt(const SpineBlock& spine) {
  head_slot_ = spine_slot(spine.gen, ring_);
  head_ = spine;
  // Four entries are enough because recent_limits looks back over at most four gens; the oldest is
  // at the front.
  if (appended_.size() == 4) appended_.erase(appended_.begin());
  appended_.emplace_back(spine.gen, plow_limit(spine));
}

}  // namespace belmistrad
