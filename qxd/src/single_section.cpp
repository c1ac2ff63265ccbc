/*
 * Appends single-section documents to a buffer and fills in their two hashes afterwards. Appending
 * returns the slot offsets, which the fill functions need to know where each digest goes. The
 * provenance hash at hp has to be written before the rolling hash at hb, because the latter covers
 * the former.
 */
#include "qxd/single_section.hpp"

#include <algorithm>
#include <vector>

#include "base/fatal.hpp"
#include "primitives/blake3.hpp"
#include "qxd/span_writer.hpp"
#include "slots/digest.hpp"

namespace qxd {

// The returned offsets count from the start of this document, not of out. Neither name nor fields
// may point into out, since growing it can move its storage.
HashSlotOffsets append_single_section_document(base::Bytes& out, std::int64_t ticks, std::string_view name,
                                               std::uint64_t field_count, base::ByteView fields) {
  const std::size_t start = out.size();
  const std::size_t length = single_section_document_size(name, field_count, fields.size());
  // A buffer that documents are appended to one after another still grows geometrically.
  if (out.capacity() < start + length) out.reserve(std::max(start + length, 2 * out.capacity()));
  out.resize(start + length);
  auto written = write_single_section_document(std::span<std::uint8_t>(out).subspan(start), ticks, name,
                                               field_count, fields);
  base::ensure(written && written->length == length, "Single-section document length");
  return written->slots;
}

// Meant for a document whose hash slots are still unfilled: a second call would hash the earlier
// digests too and give different results.
void fill_document_hashes(std::span<std::uint8_t> doc, HashSlotOffsets slots) {
  detail::ZeroRanges signatures;
  detail::signature_payloads(doc, {}, signatures);
  const Digest32 provenance = detail::digest_with_zeros(doc, std::move(signatures));
  std::copy(provenance.begin(), provenance.end(), doc.begin() + static_cast<std::ptrdiff_t>(slots.hp));
  const Digest32 rolling = primitives::blake3(doc);
  std::copy(rolling.begin(), rolling.end(), doc.begin() + static_cast<std::ptrdiff_t>(slots.hb));
}

void fill_document_hashes_many(std::span<std::uint8_t> buffer, std::span<const PlacedDocument> docs) {
  // Documents whose provenance hash reads nothing as zeros go side by side: every
  // provenance hash first, then (with those filled in) every rolling hash.
  std::vector<base::ByteView> plain;
  std::vector<const PlacedDocument*> placed;
  plain.reserve(docs.size());
  placed.reserve(docs.size());
  detail::ZeroRanges signatures;
  for (const PlacedDocument& d : docs) {
    const std::span<std::uint8_t> doc = buffer.subspan(d.offset, d.length);
    detail::signature_payloads(doc, {}, signatures);
    if (!signatures.empty()) {
      // The ranges are reused for the next document, so they must be emptied first.
      signatures.clear();
      fill_document_hashes(doc, d.slots);
      continue;
    }
    plain.push_back(doc);
    placed.push_back(&d);
  }
  std::vector<primitives::Blake3Digest> digests(plain.size());
  auto hash_into = [&](std::size_t HashSlotOffsets::*slot) {
    primitives::blake3_many(plain, digests);
    for (std::size_t k = 0; k < plain.size(); ++k) {
      // Slot offsets are relative to the document: offset 300 with hp 40 writes at 340.
      const std::size_t at = placed[k]->offset + placed[k]->slots.*slot;
      std::copy(digests[k].begin(), digests[k].end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
    }
  };
  hash_into(&HashSlotOffsets::hp);
  // The views in plain point into buffer, so this pass reads the provenance hashes just written.
  hash_into(&HashSlotOffsets::hb);
}

}  // namespace qxd
