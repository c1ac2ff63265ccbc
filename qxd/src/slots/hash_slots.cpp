/*
 * Computes the provenance and rolling digests of a document, and finds or fills the header slots
 * that hold them. Each path walks the header prefix, parses the value at the slot and turns it
 * into a SlotLocation, whose payload range is then masked for hashing or written to. A digest
 * reads its own slot as zeros, so storing the result does not change it. The provenance digest
 * also masks an hb directly behind hp and the signature payloads the scan finds, so those can be
 * filled later. The rolling digest masks hb alone, so hp and any signature must be final before it
 * is computed.
 */
#include "qxd/hash_slots.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/format.hpp"
#include "digest.hpp"
#include "header_walk.hpp"
#include "qxd/header.hpp"

namespace qxd {

using detail::read_value;
using detail::ZeroRange;
using detail::ZeroRanges;
using detail::digest_with_zeros;
using detail::signature_payloads;

namespace {

// Reads the value at `pos` as a hash of `kind` with a 32-byte payload: the checks
// and words the digest computations share.
std::expected<SlotLocation, std::string> read_hash32(base::ByteView doc, std::size_t pos, Kind kind,
                                                     const char* wrong_kind) {
  // The reader moves at past the value while pos stays on the marker; slot_of needs both ends.
  std::size_t at = pos;
  auto v = read_value(doc, at);
  if (!v) return std::unexpected(base::format("Failed to parse hash: {}", v.error()));
  if (v->kind() != kind) return std::unexpected(std::string(wrong_kind));
  auto slot = detail::slot_of(doc, pos, at, *v);
  // A value without a byte payload gets a slot of length 0, so this check turns it away too.
  if (slot.len != 32) {
    return std::unexpected(base::format("Invalid hash size: expected 32 bytes, found {}", slot.len));
  }
  return slot;
}

// Steps shared by compute_rolling_hash and fill_rolling_hash: the position of
// the hb value (past hp and at most one g value).
std::expected<std::size_t, std::string> rolling_hash_marker(base::ByteView doc, const detail::PrefixWords& words) {
  // Only the letter at the returned position is checked, so callers still have to confirm that the
  // value there really is an hb.
  auto pos = detail::walk_header_prefix(doc, words);
  if (!pos) return pos;
  std::size_t p = *pos;
  // The value is parsed only to move p behind it; its kind is not checked here.
  auto hp = read_value(doc, p);
  if (!hp) return std::unexpected(base::format("Failed to parse provenance hash: {}", hp.error()));
  if (p < doc.size() && doc[p] == 'g') {
    auto g = read_value(doc, p);
    if (!g) return std::unexpected(base::format("Failed to parse signature: {}", g.error()));
  }
  // This must come before the next line, because both doc[p] and found_byte_text index the
  // document at p.
  if (p >= doc.size()) return std::unexpected(base::format("Pointer {} beyond file size {}", p, doc.size()));
  if (doc[p] != 'h') return std::unexpected(detail::found_byte_text("No rolling hash placeholder found", doc, p));
  return p;
}

// The slot of the hp or hb value at `pos` for the finders and fillers.
std::expected<SlotLocation, std::string> find_slot(base::ByteView doc, std::size_t pos, Kind kind,
                                                   const char* parse_words, const char* wrong_kind) {
  // Unlike read_hash32, this accepts a payload of any length, so callers that write must check it.
  // The parse_words text takes two arguments, the position and then the reader's error.
  std::size_t at = pos;
  auto v = read_value(doc, at);
  if (!v) return std::unexpected(base::format(parse_words, pos, v.error()));
  if (v->kind() != kind) return std::unexpected(std::string(wrong_kind));
  return detail::slot_of(doc, pos, at, *v);
}

std::expected<SlotLocation, std::string> find_hp(base::ByteView doc, std::size_t pos) {
  return find_slot(doc, pos, Kind::hp, "Failed to parse hp hash at position {}: {}",
                   "Expected BLAKE3 provenance hash type (hp)");
}

std::expected<SlotLocation, std::string> find_hb(base::ByteView doc, std::size_t pos) {
  return find_slot(doc, pos, Kind::hb, "Failed to parse hash at position {}: {}", "Expected BLAKE3 hash type (hb)");
}

// The fillers call this before copying, since find_slot lets other lengths through.
std::expected<void, std::string> require_32(const SlotLocation& slot) {
  if (slot.len != 32) {
    return std::unexpected(base::format("Invalid hash size: expected 32 bytes, found {}", slot.len));
  }
  return {};
}

}  // namespace

// Finds the slots by walking the bytes, so it needs no parsed header. The overload below must mask
// the same ranges, or the two would disagree on one document.
std::expected<Digest32, std::string> compute_provenance_hash(base::ByteView doc) {
  auto pos = detail::walk_header_prefix(doc, detail::digest_words);
  if (!pos) return std::unexpected(pos.error());
  std::size_t p = *pos;
  if (p >= doc.size()) return std::unexpected(base::format("Pointer {} beyond file size {}", p, doc.size()));
  if (doc[p] != 'h') {
    return std::unexpected(detail::found_byte_text("No provenance hash placeholder found", doc, p));
  }
  auto hp = read_hash32(doc, p, Kind::hp, "Expected BLAKE3 provenance hash (hp)");
  if (!hp) return std::unexpected(hp.error());

  ZeroRanges zeros{{hp->offset, hp->len}};
  std::size_t after = hp->offset + hp->len;
  // Only a value directly behind hp is considered: with the hp payload at 40 and 32 bytes long,
  // the marker must be at 72. An h value that is not a 32-byte hb stays in the digest as it is,
  // but one that fails to parse is an error.
  if (after < doc.size() && doc[after] == 'h') {
    std::size_t at = after;
    auto next = read_value(doc, at);
    if (!next) return std::unexpected(base::format("Failed to parse rolling hash: {}", next.error()));
    auto slot = detail::slot_of(doc, after, at, *next);
    if (next->kind() == Kind::hb && slot.len == 32) zeros.push_back({slot.offset, slot.len});
  }
  // Signature values are found in the document as it reads with hp and hb zeroed.
  const ZeroRanges slots = zeros;
  // Hash bytes can happen to look like a signature marker, and a slot that is zero now may hold
  // such bytes later. Masking the slots gives the scan the same result before and after they are
  // filled. The mask is a separate copy because the call appends to zeros while reading it.
  signature_payloads(doc, slots, zeros);
  return digest_with_zeros(doc, std::move(zeros));
}

// Takes the slots from a header that is already parsed, which saves the walk. The header must come
// from this same doc, since its offsets index straight into it.
std::expected<Digest32, std::string> compute_provenance_hash(base::ByteView doc, const QxdHeader& header) {
  const SlotLocation& hp = header.slots.provenance;
  if (hp.len != 32) return std::unexpected(base::format("Invalid hash size: expected 32 bytes, found {}", hp.len));
  ZeroRanges zeros{{hp.offset, hp.len}};
  // An hb directly behind hp is the first value after it, so the header holds it.
  const auto& hb = header.slots.rolling;
  // The marker test keeps to the rule of the other overload: an hb further back, for example
  // behind a signature, is part of the digest.
  if (hb && hb->marker_pos == hp.offset + hp.len && header.rolling_hash->kind() == Kind::hb && hb->len == 32) {
    zeros.push_back({hb->offset, hb->len});
  }
  const ZeroRanges slots = zeros;
  signature_payloads(doc, slots, zeros);
  return digest_with_zeros(doc, std::move(zeros));
}

// The bytes of hp and of a g value in front of hb count as they stand, so changing either one
// afterwards makes the stored rolling hash stale.
std::expected<Digest32, std::string> compute_rolling_hash(base::ByteView doc) {
  auto pos = rolling_hash_marker(doc, detail::digest_words);
  if (!pos) return std::unexpected(pos.error());
  auto hb = read_hash32(doc, *pos, Kind::hb, "Expected BLAKE3 rolling hash (hb)");
  if (!hb) return std::unexpected(hb.error());
  return digest_with_zeros(doc, {{hb->offset, hb->len}});
}

// Takes the position of the value's marker and returns where its payload starts, whatever the
// payload's length.
std::expected<std::size_t, std::string> find_provenance_hash(base::ByteView doc, std::size_t pos) {
  auto s = find_hp(doc, pos);
  if (!s) return std::unexpected(s.error());
  return s->offset;
}

std::expected<std::size_t, std::string> find_rolling_hash(base::ByteView doc, std::size_t pos) {
  auto s = find_hb(doc, pos);
  if (!s) return std::unexpected(s.error());
  return s->offset;
}

// The ranges are all collected before the first write, so zeroing one payload cannot affect the
// search for the next. The scan accepts only payloads that end inside the document, so the fills
// stay in bounds.
void zero_signature_values(std::span<std::uint8_t> doc) {
  detail::ZeroRanges payloads;
  signature_payloads(doc, {}, payloads);
  for (const ZeroRange& r : payloads) {
    std::fill_n(doc.begin() + static_cast<std::ptrdiff_t>(r.offset), r.len, std::uint8_t{0});
  }
}

std::expected<SlotLocation, std::string> locate_hash_slot(base::ByteView doc) {
  auto pos = detail::walk_header_prefix(doc, detail::locator_words);
  if (!pos) return std::unexpected(pos.error());
  std::size_t p = *pos;
  // The end of the document and a wrong letter give the same error here. The payload length is not
  // checked; callers read it from the returned slot.
  if (p >= doc.size() || doc[p] != 'h') return std::unexpected(base::format("Expected hp at position {}", p));
  std::size_t at = p;
  auto v = read_value(doc, at);
  if (!v) return std::unexpected(base::format("hp: {}", v.error()));
  if (v->kind() != Kind::hp) return std::unexpected(std::string("Expected hp type"));
  return detail::slot_of(doc, p, at, *v);
}

// Changes doc in place, and only after every check has passed, so an error leaves it as it was.
// The filler words skip the size and magic checks.
std::expected<void, std::string> fill_provenance_hash(base::Bytes& doc, DigestView hash) {
  auto pos = detail::walk_header_prefix(doc, detail::filler_words);
  if (!pos) return std::unexpected(pos.error());
  if (*pos >= doc.size() || doc[*pos] != 'h') return std::unexpected(std::string("No hp field found"));
  auto slot = find_hp(doc, *pos);
  if (!slot) return std::unexpected(slot.error());
  if (auto ok = require_32(*slot); !ok) return ok;
  std::copy(hash.begin(), hash.end(), doc.begin() + static_cast<std::ptrdiff_t>(slot->offset));
  return {};
}

// Works on its own doc parameter and returns the filled document, so the caller must use the
// result. The size is checked first, but the magic is not.
std::expected<base::Bytes, std::string> fill_rolling_hash(base::Bytes doc, DigestView hash) {
  auto pos = rolling_hash_marker(doc, detail::digest_words_no_magic);
  if (!pos) return std::unexpected(pos.error());
  auto slot = find_hb(doc, *pos);
  if (!slot) return std::unexpected(slot.error());
  if (auto ok = require_32(*slot); !ok) return std::unexpected(ok.error());
  std::copy(hash.begin(), hash.end(), doc.begin() + static_cast<std::ptrdiff_t>(slot->offset));
  return doc;
}

}  // namespace qxd
