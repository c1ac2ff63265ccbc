#include "qxd/single_section.hpp"

#include <algorithm>
#include <vector>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "primitives/blake3.hpp"
#include "qxd/ewe.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"
#include "slots/digest.hpp"

namespace qxd {
namespace {

// The builder's defaults for the version and backward-compatibility values.
constexpr std::uint64_t kVersion = 9;

struct HeaderNumbers {
  std::uint64_t header_length = 0;
  std::uint64_t file_length = 0;
};

// The header: magic, z, y, b, l, e, hp, hb, n, the one table-of-contents entry
// (o, b, n) and ">". Returns the hp payload's offset from `out`'s old end.
std::size_t write_header(base::Bytes& out, const HeaderNumbers& numbers, std::int64_t ticks, std::string_view name,
                         std::uint64_t field_count, std::uint64_t body_length) {
  const std::size_t start = out.size();
  out.insert(out.end(), std::begin(qxd_magic), std::end(qxd_magic));
  QxdType::z(kVersion).encode_into(out);
  QxdType::y(kVersion).encode_into(out);
  QxdType::b(numbers.header_length).encode_into(out);
  QxdType::l(numbers.file_length).encode_into(out);
  QxdType::e(OrvenTime::e6(ticks)).encode_into(out);
  const std::size_t hp = out.size() - start + 4;
  append_hash_placeholder(out, 'p');
  append_hash_placeholder(out, 'b');
  QxdType::n(1).encode_into(out);
  FieldWriter entry(out, name);
  QxdType::o(numbers.header_length).encode_into(entry.next_value());
  QxdType::b(body_length).encode_into(entry.next_value());
  QxdType::n(field_count).encode_into(entry.next_value());
  entry.close();
  out.push_back('>');
  return hp;
}

// The length of the header with zero lengths, an empty name and one field, as
// the writer above makes it.
std::uint64_t zero_form_base() {
  static const std::uint64_t length = [] {
    base::Bytes header;
    write_header(header, {}, 0, "", 1, 0);
    return header.size();
  }();
  return length;
}

}  // namespace

HashSlotOffsets append_single_section_document(base::Bytes& out, std::int64_t ticks, std::string_view name,
                                               std::uint64_t field_count, base::ByteView fields) {
  if (auto ok = validate_qxd_name(name); !ok) base::fatal(base::format("Invalid section name: {}", ok.error()));
  base::ensure(field_count > 0, "A single-section document needs a field");
  const std::uint64_t body_length = fields.size() + 2;
  const std::size_t start = out.size();
  // Room for the whole document at once; a buffer that documents are appended to
  // one after another still grows geometrically.
  const std::size_t need = start + 160 + name.size() + body_length;
  if (out.capacity() < need) out.reserve(std::max(need, 2 * out.capacity()));

  // The header with zero lengths (each the narrowest EWE) is as long as that of
  // an empty name, a zero body length and one field, with the name's bytes and the
  // wider EWEs added. From there only b, l and the entry's o change width; like
  // the builder's passes, the lengths settle from below, at the smallest header
  // that holds them.
  const std::uint64_t with_zeros = zero_form_base() + name.size() + (ewe_size(name.size()) - ewe_size(0)) +
                                   (ewe_size(body_length) - ewe_size(0)) + (ewe_size(field_count) - ewe_size(1));
  std::uint64_t header_length = with_zeros;
  for (;;) {
    const std::uint64_t next = with_zeros + 2 * (ewe_size(header_length) - ewe_size(0)) +
                               (ewe_size(header_length + body_length) - ewe_size(0));
    if (next == header_length) break;
    header_length = next;
  }
  const HeaderNumbers numbers{header_length, header_length + body_length};
  const std::size_t hp = write_header(out, numbers, ticks, name, field_count, body_length);
  base::ensure(out.size() - start == header_length, "Single-section header length");
  out.push_back('[');
  out.insert(out.end(), fields.begin(), fields.end());
  out.push_back(']');
  return {hp, hp + 36};
}

void fill_document_hashes(std::span<std::uint8_t> doc, HashSlotOffsets slots) {
  std::vector<detail::ZeroRange> signatures;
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
  std::vector<detail::ZeroRange> signatures;
  for (const PlacedDocument& d : docs) {
    const std::span<std::uint8_t> doc = buffer.subspan(d.offset, d.length);
    detail::signature_payloads(doc, {}, signatures);
    if (!signatures.empty()) {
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
      const std::size_t at = placed[k]->offset + placed[k]->slots.*slot;
      std::copy(digests[k].begin(), digests[k].end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
    }
  };
  hash_into(&HashSlotOffsets::hp);
  hash_into(&HashSlotOffsets::hb);
}

}  // namespace qxd
