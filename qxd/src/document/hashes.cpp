/*
 * Computes and fills the two BLAKE3 hashes in a document's header. Each computation walks the
 * header prefix to its slot and hashes a copy in which that slot is zero; each fill repeats the
 * walk and writes the digest into the slot. The provenance hash also blanks signature payloads and
 * a rolling hash right behind it, whereas the rolling hash blanks only itself. So the provenance
 * hash must be filled before the rolling hash is computed.
 */
#include "qxd/hashes.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "primitives/blake3.hpp"
#include "qxd/value.hpp"

namespace qxd {
namespace {

constexpr std::uint8_t kMagic[4] = {0x52, 0xC3, 0x85, 0x3C};

// The two wordings of the header-prefix walk.
struct WalkWords {
  const char* too_small;  // nullptr: no length check
  const char* bad_magic;  // nullptr: no magic check
  const char* version;
  const char* backward;
  const char* header_len;
  const char* file_len;
};

constexpr WalkWords kComputeWords = {"File too small to be valid QXD", "Invalid QXD magic number",
                                     "Failed to parse version: {}", "Failed to parse backward compat: {}",
                                     "Failed to parse header length: {}", "Failed to parse file length: {}"};
constexpr WalkWords kFillRollingWords = {"File too small to be valid QXD", nullptr,
                                         "Failed to parse version: {}", "Failed to parse backward compat: {}",
                                         "Failed to parse header length: {}", "Failed to parse file length: {}"};
constexpr WalkWords kFillProvenanceWords = {nullptr, nullptr, "version: {}", "backward: {}",
                                            "header_len: {}", "file_len: {}"};

std::expected<QxdType, std::string> read_value(base::ByteView doc, std::size_t& pos, const char* words) {
  auto v = QxdType::parse(doc, pos);
  if (!v) return std::unexpected(base::format(words, v.error().display()));
  return std::move(*v);
}

// Reads magic, z, y, b, an optional l and an optional e; returns the position after them.
std::expected<std::size_t, std::string> walk_prefix(base::ByteView doc, const WalkWords& w) {
  if (w.too_small != nullptr && doc.size() < 4) return std::unexpected(std::string(w.too_small));
  // std::equal reads four bytes of doc, so a wording that sets bad_magic must set too_small as
  // well.
  if (w.bad_magic != nullptr && !std::equal(kMagic, kMagic + 4, doc.begin())) {
    return std::unexpected(std::string(w.bad_magic));
  }
  // The four magic bytes are passed over even where they were not compared.
  std::size_t pos = 4;
  // These values are parsed just to find where they end; their contents and kinds are not looked
  // at.
  for (const char* words : {w.version, w.backward, w.header_len}) {
    if (auto v = read_value(doc, pos, words); !v) return std::unexpected(v.error());
  }
  if (pos < doc.size() && doc[pos] == 'l') {
    if (auto v = read_value(doc, pos, w.file_len); !v) return std::unexpected(v.error());
  }
  return skip_creation_time(doc, pos);
}

// Gives the byte as the Unicode character of the same number, in UTF-8, so that error texts stay
// valid: 0xE9 becomes C3 A9.
std::string char_of(std::uint8_t b) {
  std::string out;
  if (b < 0x80) {
    out.push_back(static_cast<char>(b));
  } else {
    out.push_back(static_cast<char>(0xC0 | (b >> 6)));
    out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
  }
  return out;
}

std::string hex2(std::uint8_t b) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4], kDigits[b & 0xF]};
}

// The end index of the value at `position` and its payload length.
std::expected<std::pair<std::size_t, std::size_t>, std::string> payload_span(base::ByteView doc,
                                                                           std::size_t position,
                                                                           Kind kind,
                                                                           const char* parse_words,
                                                                           const char* kind_words) {
  std::size_t pos = position;
  auto v = QxdType::parse(doc, pos);
  if (!v) return std::unexpected(base::format(parse_words, position, v.error().display()));
  if (v->kind() != kind) return std::unexpected(std::string(kind_words));
  // The kind test above comes first, because the payload is dereferenced here without a check.
  return std::pair{pos, v->bytes_payload()->size()};
}

Digest blake3_of(const base::Bytes& copy) { return primitives::blake3(copy); }

// These kinds must match the letters that zero_signature_values looks for; a kind in only one of
// the two is not zeroed.
bool is_zeroed_signature(Kind k) {
  return k == Kind::ge || k == Kind::gm || k == Kind::gp || k == Kind::gd || k == Kind::gs ||
         k == Kind::gf || k == Kind::gr;
}

}  // namespace

// The position is a copy: without an e value, or past the end, it comes back unchanged.
std::expected<std::size_t, std::string> skip_creation_time(base::ByteView doc, std::size_t position) {
  if (position < doc.size() && doc[position] == 'e') {
    auto v = QxdType::parse(doc, position);
    if (!v) return std::unexpected(base::format("creation_time: {}", v.error().display()));
  }
  return position;
}

// The payload is the last part of the value, so it starts at the end less its length: a 32-byte
// hash ending at 100 starts at 68. The length itself is not tested here.
std::expected<std::size_t, std::string> find_provenance_hash(base::ByteView doc, std::size_t position) {
  auto span = payload_span(doc, position, Kind::hp, "Failed to parse hp hash at position {}: {}",
                           "Expected BLAKE3 provenance hash type (hp)");
  if (!span) return std::unexpected(span.error());
  return span->first - span->second;
}

// Same sum as for hp. The position must be that of the hb value itself; nothing before it is
// skipped.
std::expected<std::size_t, std::string> find_rolling_hash(base::ByteView doc, std::size_t position) {
  auto span = payload_span(doc, position, Kind::hb, "Failed to parse hash at position {}: {}",
                           "Expected BLAKE3 hash type (hb)");
  if (!span) return std::unexpected(span.error());
  return span->first - span->second;
}

// Scans byte by byte without following value boundaries. What it matches is part of how the
// provenance hash is defined, so a change here can change the hash of existing documents.
void zero_signature_values(base::Bytes& doc) {
  std::size_t i = 0;
  // The size test keeps size() - 1 from wrapping on an empty document.
  while (doc.size() >= 2 && i < doc.size() - 1) {
    std::uint8_t second = doc[i + 1];
    bool candidate = doc[i] == 'g' && (second == 'd' || second == 'e' || second == 'f' ||
                                       second == 'm' || second == 'p' || second == 'r' || second == 's');
    // A look at two letters spares the other positions a parse.
    if (!candidate) {
      ++i;
      continue;
    }
    std::size_t pos = i;
    auto v = QxdType::parse(doc, pos);
    if (!v || !is_zeroed_signature(v->kind())) {
      ++i;
      continue;
    }
    std::size_t len = v->bytes_payload() ? v->bytes_payload()->size() : 0;
    // Only the payload is cleared; letters and length stay, so every position holds.
    std::fill(doc.begin() + static_cast<std::ptrdiff_t>(pos - len), doc.begin() + static_cast<std::ptrdiff_t>(pos), 0);
    i = pos;
  }
}

std::expected<Digest, std::string> compute_provenance_hash(base::ByteView doc) {
  auto start = walk_prefix(doc, kComputeWords);
  if (!start) return std::unexpected(start.error());
  std::size_t pos = *start;
  if (pos >= doc.size()) return std::unexpected(base::format("Pointer {} beyond file size {}", pos, doc.size()));
  if (doc[pos] != 'h') {
    return std::unexpected(base::format("No provenance hash placeholder found at position {}. Found byte: 0x{} ('{}')",
                                        pos, hex2(doc[pos]), char_of(doc[pos])));
  }
  std::size_t after = pos;
  auto hp = QxdType::parse(doc, after);
  if (!hp) return std::unexpected(base::format("Failed to parse hash: {}", hp.error().display()));
  if (hp->kind() != Kind::hp) return std::unexpected(std::string("Expected BLAKE3 provenance hash (hp)"));
  std::size_t len = hp->bytes_payload()->size();
  // The length must be known to be 32 before after - 32 is used as the start of the slot.
  if (len != 32) return std::unexpected(base::format("Invalid hash size: expected 32 bytes, found {}", len));

  // The zeros go into a copy, since doc is only a view of the caller's bytes.
  base::Bytes copy(doc.begin(), doc.end());
  std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(after - 32), 32, 0);
  // The rolling hash is filled in later, so its slot must count as zeros, or filling it would
  // change this hash. Another kind or length is hashed as it stands.
  if (after < doc.size() && doc[after] == 'h') {
    std::size_t hb_end = after;
    auto hb = QxdType::parse(doc, hb_end);
    if (!hb) return std::unexpected(base::format("Failed to parse rolling hash: {}", hb.error().display()));
    if (hb->kind() == Kind::hb && hb->bytes_payload()->size() == 32) {
      std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(hb_end - 32), 32, 0);
    }
  }
  // With signature payloads as zeros, this hash does not change when their bytes are filled in.
  zero_signature_values(copy);
  return blake3_of(copy);
}

namespace {

// Steps 1 to 4 of the rolling-hash walk: the position of the hb value.
std::expected<std::size_t, std::string> rolling_slot(base::ByteView doc, const WalkWords& words) {
  auto start = walk_prefix(doc, words);
  if (!start) return std::unexpected(start.error());
  std::size_t pos = *start;
  auto hp = QxdType::parse(doc, pos);
  if (!hp) return std::unexpected(base::format("Failed to parse provenance hash: {}", hp.error().display()));
  // A signature may stand between the two hashes.
  if (pos < doc.size() && doc[pos] == 'g') {
    auto sig = QxdType::parse(doc, pos);
    if (!sig) return std::unexpected(base::format("Failed to parse signature: {}", sig.error().display()));
  }
  if (pos >= doc.size()) return std::unexpected(base::format("Pointer {} beyond file size {}", pos, doc.size()));
  if (doc[pos] != 'h') {
    return std::unexpected(base::format("No rolling hash placeholder found at position {}. Found byte: 0x{} ('{}')",
                                        pos, hex2(doc[pos]), char_of(doc[pos])));
  }
  return pos;
}

}  // namespace

std::expected<Digest, std::string> compute_rolling_hash(base::ByteView doc) {
  auto slot = rolling_slot(doc, kComputeWords);
  if (!slot) return std::unexpected(slot.error());
  std::size_t after = *slot;
  auto hb = QxdType::parse(doc, after);
  if (!hb) return std::unexpected(base::format("Failed to parse hash: {}", hb.error().display()));
  if (hb->kind() != Kind::hb) return std::unexpected(std::string("Expected BLAKE3 rolling hash (hb)"));
  std::size_t len = hb->bytes_payload()->size();
  if (len != 32) return std::unexpected(base::format("Invalid hash size: expected 32 bytes, found {}", len));
  base::Bytes copy(doc.begin(), doc.end());
  // Only the hb payload is cleared. The provenance digest and the signatures count as they are, so
  // a change to either afterwards makes this hash out of date.
  std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(after - 32), 32, 0);
  return blake3_of(copy);
}

// Writes in place. Every check comes before the copy, so an error leaves doc untouched, and
// success keeps its length.
std::expected<void, std::string> fill_provenance_hash(base::Bytes& doc, const Digest& digest) {
  auto start = walk_prefix(doc, kFillProvenanceWords);
  if (!start) return std::unexpected(start.error());
  if (*start >= doc.size() || doc[*start] != 'h') return std::unexpected(std::string("No hp field found"));
  auto span = payload_span(doc, *start, Kind::hp, "Failed to parse hp hash at position {}: {}",
                           "Expected BLAKE3 provenance hash type (hp)");
  if (!span) return std::unexpected(span.error());
  // Only a 32-byte slot takes the digest.
  if (span->second != 32) return std::unexpected(std::string("Invalid hash size: expected 32 bytes"));
  std::copy(digest.begin(), digest.end(), doc.begin() + static_cast<std::ptrdiff_t>(span->first - 32));
  return {};
}

// Takes the document by value and hands it back, so a caller that moves it in gets the filled
// bytes without a copy, but has no document left after an error.
std::expected<base::Bytes, std::string> fill_rolling_hash(base::Bytes doc, const Digest& digest) {
  auto slot = rolling_slot(doc, kFillRollingWords);
  if (!slot) return std::unexpected(slot.error());
  auto span = payload_span(doc, *slot, Kind::hb, "Failed to parse hash at position {}: {}",
                           "Expected BLAKE3 hash type (hb)");
  if (!span) return std::unexpected(span.error());
  if (span->second != 32) return std::unexpected(std::string("Invalid hash size: expected 32 bytes"));
  std::copy(digest.begin(), digest.end(), doc.begin() + static_cast<std::ptrdiff_t>(span->first - 32));
  return doc;
}

}  // namespace qxd
