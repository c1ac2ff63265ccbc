#pragma once
// QxdBuilder: assembles sections into a document with its header, table of
// contents, bodies and raw sections, and fills the provenance hash and (for
// unsigned documents) the rolling hash.
//
// Layout: magic "RÅ<", z, y, b (header length), l (file length), optional e, hp,
// optional signer key, the signature value or an hb slot, n (entry count), the
// table-of-contents entries, ">"; then the bodies of sections that have fields,
// then the raw bytes, back to back.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qxd {

// A field holding a bit-packed tensor whose data stays in the caller's memory
// (which must outlive build()) and is copied only into the document.
struct BorrowedBitPacked {
  std::string field;
  std::uint8_t bit_depth = 0;
  Shape64 shape;
  base::ByteView data;
};

// A field whose values the caller already encoded, joined by "," as a field
// writes them (empty: a field without values); the bytes stay in the caller's
// memory (which must outlive build()) and are copied only into the document.
// The document is the one the same values given as a field would make.
struct BorrowedValues {
  std::string field;
  base::ByteView values;
};

struct BuilderSection {
  QxdSection section;
  std::optional<QxdType> toc_value;  // an extra value in its table-of-contents entry
  bool hashed = false;               // put the BLAKE3 of its body into its entry
  // Written after the section's fields; a section takes one of the two at most.
  std::optional<BorrowedBitPacked> last_field;
  std::optional<BorrowedValues> encoded_field;
};

struct RawSection {
  std::string name;
  base::Bytes data;
  std::optional<QxdType> toc_value;
  bool hashed = false;
};

// The header's signature value (ge, or gm holding an egg list) and the slot's bytes.
struct SignatureSlot {
  QxdType value;
  base::Bytes raw;
};

using FieldPairs = std::vector<std::pair<std::string_view, QxdType>>;

// A built document and its header, read where it lies in the bytes: where its
// hashes, signer key, signature and eggs lie. Moving keeps the header valid (the
// bytes stay where they are); it is never copied.
struct BuiltDocument {
  BuiltDocument() = default;
  BuiltDocument(BuiltDocument&&) = default;
  BuiltDocument& operator=(BuiltDocument&&) = default;
  BuiltDocument(const BuiltDocument&) = delete;
  BuiltDocument& operator=(const BuiltDocument&) = delete;

  base::Bytes bytes;
  QxdHeader header;
};

// A plain value: operations change it in place and return it for chaining;
// build() consumes it. The fields may be set directly.
struct QxdBuilder {
  std::optional<QxdType> creation_time;  // an `e` value
  std::optional<QxdType> signer_pubkey;  // a key value
  std::optional<SignatureSlot> signature;
  std::uint64_t version = 9;
  std::uint64_t backward_compat = 9;
  std::vector<BuilderSection> sections;
  std::vector<RawSection> raw_sections;
  std::vector<QxdField> header_fields;  // written as stored, after the sections
  std::optional<Digest32> provenance_hash;
  std::optional<Digest32> avatar_id;
  bool add_rolling_hash = true;
  bool hash_all_sections = false;

  // Creation time now, as an 8-byte tick count.
  QxdBuilder();
  explicit QxdBuilder(base::Clock& clock);
  // No creation time at all.
  static QxdBuilder without_creation_time();

  // The header's `e` value; nothing writes none.
  QxdBuilder& with_creation_time(std::optional<QxdType> time);
  QxdBuilder& add_section(QxdSection section);
  // A new section from (field name, value) pairs; invalid names stop the process.
  QxdBuilder& add_section_fields(std::string_view name, FieldPairs fields);
  QxdBuilder& add_raw_section(std::string name, base::Bytes data);
  QxdBuilder& with_provenance_hash(DigestView hash);
  // The signer's `ke` value and a 64-byte zero `ge` placeholder; no rolling hash.
  QxdBuilder& with_signer(QxdType signer);
  // The signer's `ke` value and an egg list of zero-filled eggs, one per slot in
  // the order given; no rolling hash.
  QxdBuilder& with_eggs(QxdType signer, std::span<const EggSlot> slots);
  // A `ke` value of the key and a `ge` value of the signature, written unchanged.
  QxdBuilder& with_signature(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t, 64> signature);

  // The document bytes, or "Failed to stabilize header after 10 iterations" and the
  // errors of the hash slots. Leaves the builder empty.
  std::expected<base::Bytes, std::string> build();
  // The same with the header it wrote.
  std::expected<BuiltDocument, std::string> build_document();

 private:
  struct NoTime {};
  explicit QxdBuilder(NoTime);
};

namespace detail {
// Runs layout passes until one changes nothing; `pass` returns whether it changed
// anything. Fails when ten passes have changed something.
template <class Pass>
std::expected<void, std::string> settle_layout(Pass&& pass) {
  int changed_passes = 0;
  while (pass()) {
    if (++changed_passes == 10) return std::unexpected(std::string("Failed to stabilize header after 10 iterations"));
  }
  return {};
}
}  // namespace detail

}  // namespace qxd
