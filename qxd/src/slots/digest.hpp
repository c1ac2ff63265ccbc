#pragma once
// Digests of a document with some byte ranges read as zeros, and the signature
// scan that finds such ranges, without copying or changing the document.

#include <cstddef>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/hash_slots.hpp"

namespace qxd::detail {

struct ZeroRange {
  std::size_t offset = 0;
  std::size_t len = 0;
};

// Appends the payload of every ge, gm, gp, gd, gs, gf or gr value the signature
// scan finds (as zero_signature_values does), in order, reading the bytes of
// `patched` as zeros.
void signature_payloads(base::ByteView doc, std::span<const ZeroRange> patched, std::vector<ZeroRange>& out);

// BLAKE3 of `doc` with the bytes of `zeros` (in any order, overlaps allowed) read as zeros.
Digest32 digest_with_zeros(base::ByteView doc, std::vector<ZeroRange> zeros);

}  // namespace qxd::detail
