/*
 * Checks a document's hashes and signature before handing out its header, and reads typed sections
 * through that header. A signed document must pass the provenance hash, the signature and, if
 * given, the pinned key; an unsigned one must pass the provenance hash and, where present, the
 * rolling hash. The section functions stack on this: reading calls finding, which verifies the
 * header and then looks the name up in its table of contents.
 */
#include "qxd/verified.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/signatures.hpp"

namespace qxd {

namespace {

// The 32-byte payload of a hash value of `kind`, with the reader's words for
// a missing or misshapen slot.
std::expected<void, std::string> compare_hash(const ValueView* stored, Kind kind, const Digest32& computed,
                                              const char* missing, const char* wrong_size, const char* mismatch) {
  // A slot of another kind is reported as missing, just like a null one.
  if (!stored || stored->kind() != kind) return std::unexpected(std::string(missing));
  const base::ByteView b = stored->payload();
  // The size test has to precede the comparison, which walks the stored bytes and would otherwise
  // run past the digest or accept a shorter prefix.
  if (b.size() != 32) return std::unexpected(base::format(wrong_size, b.size()));
  if (!std::equal(b.begin(), b.end(), computed.begin())) return std::unexpected(std::string(mismatch));
  return {};
}

}  // namespace

std::expected<QxdHeader, std::string> parse_verified_header(base::ByteView doc, const PinnedKey& pinned) {
  auto header = QxdHeader::parse(doc);
  if (!header) return std::unexpected(header.error());

  // The header is read once: the digests and the signature check take its slots.
  auto provenance = compute_provenance_hash(doc, *header);
  if (!provenance) return std::unexpected(provenance.error());
  if (auto ok = compare_hash(&header->provenance_hash, Kind::hp, *provenance, "Missing provenance hash (hp) in header",
                             "Invalid provenance hash size: expected 32 bytes, found {}",
                             "File has been modified - provenance hash does not match content");
      !ok) {
    return std::unexpected(ok.error());
  }

  // Both parts are needed to take the signed path. A header with only one of them is treated as
  // unsigned, and loses that part below.
  if (header->signature && header->signer_pubkey) {
    auto verdict = verify_qxd_signature(doc, *header);
    // An error means the check could not be completed; a false verdict means it ran and the
    // signature did not match.
    if (!verdict) return std::unexpected(verdict.error());
    if (!*verdict) return std::unexpected(std::string("bad signature"));
    // A signature holds only under a 32-byte ke right behind hp: the header's key.
    const SlotLocation& key = *header->slots.signer_key;
    // Compares the pinned key with the key bytes in the document itself. This must follow the
    // signature check, which is what guarantees that the slot exists and is 32 bytes long.
    if (pinned && !std::equal(pinned->begin(), pinned->end(), doc.begin() + static_cast<std::ptrdiff_t>(key.offset))) {
      return std::unexpected(std::string("untrusted signer"));
    }
    return header;
  }

  // A caller who pins a key never gets an unsigned document, even if its hashes match.
  if (pinned) return std::unexpected(std::string("expected a signed document from a pinned signer, got an unsigned one"));
  // Nothing verified a key or signature: none is handed on.
  header->signer_pubkey.reset();
  header->signature.reset();
  header->slots.signer_key.reset();
  header->slots.signature.reset();
  header->slots.eggs.reset();
  // The rolling hash is optional, so its absence is no error.
  if (!header->rolling_hash) return header;
  auto rolling = compute_rolling_hash(doc);
  if (!rolling) return std::unexpected(rolling.error());
  if (auto ok = compare_hash(&*header->rolling_hash, Kind::hb, *rolling, "Missing rolling hash (hb) in header",
                             "Invalid rolling hash size: expected 32 bytes, found {}",
                             "Rolling hash verification failed: file has been modified");
      !ok) {
    return std::unexpected(ok.error());
  }
  return header;
}

std::expected<std::optional<TypedSection>, QxdSchemaError> find_typed_section(SectionSchema schema, base::ByteView doc,
                                                                              const PinnedKey& pinned) {
  auto header = parse_verified_header(doc, pinned);
  if (!header) return std::unexpected(QxdSchemaError::custom(std::move(header.error())));
  return find_typed_section(std::move(schema), doc, *header);
}

// Does no hash or signature check of its own: the header must come from verifying this same
// document. Absence of the section is nullopt, while a bad range or failed parse is an error. If a
// name occurs twice, the first entry wins.
std::expected<std::optional<TypedSection>, QxdSchemaError> find_typed_section(SectionSchema schema, base::ByteView doc,
                                                                              const QxdHeader& verified) {
  auto entry = std::find_if(verified.toc.begin(), verified.toc.end(),
                            [&](const TocEntry& e) { return e.name == schema.name; });
  if (entry == verified.toc.end()) return std::nullopt;
  const std::uint64_t offset = entry->offset;
  const std::uint64_t size = entry->size;
  // Tested before adding, because the sum could wrap to a small number and pass the bounds check.
  // An offset of UINT64_MAX with size 1 is caught here.
  if (offset > UINT64_MAX - size) {
    return std::unexpected(QxdSchemaError::custom(
        base::format("Section '{}' byte range overflows (offset {} + size {})", schema.name, offset, size)));
  }
  const std::uint64_t end = offset + size;
  if (end > doc.size()) {
    return std::unexpected(QxdSchemaError::custom(base::format(
        "Section '{}' byte range {}..{} out of bounds (document is {} bytes)", schema.name, offset, end, doc.size())));
  }
  auto section = TypedSection::parse(std::move(schema), doc.subspan(offset, size));
  if (!section) return std::unexpected(section.error());
  return std::optional<TypedSection>(std::move(*section));
}

std::expected<TypedSection, QxdSchemaError> read_typed_section(SectionSchema schema, base::ByteView doc,
                                                               const PinnedKey& pinned) {
  // Copied because the schema is moved away before the message that needs its name.
  std::string name = schema.name;
  auto found = find_typed_section(std::move(schema), doc, pinned);
  if (!found) return std::unexpected(found.error());
  // Here an absent section becomes an error, unlike in find_typed_section.
  if (!*found) {
    return std::unexpected(QxdSchemaError::custom(base::format("Section '{}' not found in document TOC", name)));
  }
  return std::move(**found);
}

}  // namespace qxd
