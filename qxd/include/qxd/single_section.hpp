#pragma once
// Documents of a creation time and one section, written straight into a caller's
// buffer: the bytes QxdBuilder gives for the same content, without its general
// layout passes and allocations, for hot paths that write many small documents.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.hpp"

namespace qxd {

// Where a document's hash slot payloads lie, counted from its first byte.
struct HashSlotOffsets {
  std::size_t hp = 0;
  std::size_t hb = 0;
};

// Appends the document with the e6 creation time `ticks` and the section `name`,
// whose `field_count` fields (at least one) are encoded back to back in `fields`.
// Its hp and hb slots are left zero (fill_document_hashes fills them). An invalid
// section name or no fields stop the process.
HashSlotOffsets append_single_section_document(base::Bytes& out, std::int64_t ticks, std::string_view name,
                                               std::uint64_t field_count, base::ByteView fields);

// Fills the provenance hash and then the rolling hash of `doc`, whose slots lie
// at `slots` and hold zeros, as QxdBuilder::build does.
void fill_document_hashes(std::span<std::uint8_t> doc, HashSlotOffsets slots);

// A document written as above that lies in a larger buffer.
struct PlacedDocument {
  std::size_t offset = 0;
  std::size_t length = 0;
  HashSlotOffsets slots;
};

// fill_document_hashes for every document of `docs` in `buffer`; short ones are
// hashed many side by side, far faster than one at a time.
void fill_document_hashes_many(std::span<std::uint8_t> buffer, std::span<const PlacedDocument> docs);

}  // namespace qxd
