/*
 * Gives the tests two functions with one result type, so that the verdict of parse_verified_header
 * can be compared with one put together step by step. The reference checks the provenance hash
 * first, then either the signature and the pin, or the rolling hash; the first failure ends it and
 * its text is the result.
 */
#pragma once
// The verified read composed of the whole-document slot functions, each finding
// its slots again: what parse_verified_header must give, error for error, while it
// reads the header once.

#include <algorithm>
#include <expected>
#include <string>

#include "base/format.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/header.hpp"
#include "qxd/signatures.hpp"
#include "qxd/verified.hpp"

namespace qxd::testing {

inline std::expected<void, std::string> reference_compare(const ValueView* stored, Kind kind, const Digest32& computed,
                                                          const char* missing, const char* wrong_size,
                                                          const char* mismatch) {
  // A null pointer and a value of another kind both count as missing, so the size message is kept
  // for payloads of the right kind.
  if (!stored || stored->kind() != kind) return std::unexpected(std::string(missing));
  const base::ByteView b = stored->payload();
  // The size has to be settled before the comparison, which walks the stored bytes and would run
  // past the digest if they were longer.
  if (b.size() != 32) return std::unexpected(base::format(wrong_size, b.size()));
  if (!std::equal(b.begin(), b.end(), computed.begin())) return std::unexpected(std::string(mismatch));
  return {};
}

// The verdict only: the error text, or the header's signer key (empty when unsigned).
inline std::expected<base::Bytes, std::string> reference_verified(base::ByteView doc, const PinnedKey& pinned) {
  auto header = QxdHeader::parse(doc);
  if (!header) return std::unexpected(header.error());
  auto provenance = compute_provenance_hash(doc);
  if (!provenance) return std::unexpected(provenance.error());
  if (auto ok = reference_compare(&header->provenance_hash, Kind::hp, *provenance,
                                  "Missing provenance hash (hp) in header",
                                  "Invalid provenance hash size: expected 32 bytes, found {}",
                                  "File has been modified - provenance hash does not match content");
      !ok) {
    return std::unexpected(ok.error());
  }
  // Both parts are needed to count as signed; a key alone falls through to the unsigned path.
  if (header->signature && header->signer_pubkey) {
    auto verdict = verify_qxd_signature(doc);
    // A check that could not be carried out keeps its own error, while one that ran and said no
    // becomes "bad signature".
    if (!verdict) return std::unexpected(verdict.error());
    if (!*verdict) return std::unexpected(std::string("bad signature"));
    auto key = read_signer_pubkey(doc);
    if (!key) return std::unexpected(key.error());
    // The pin is compared after the signature holds, so a badly signed document from a stranger
    // reports the signature.
    if (pinned && *pinned != *key) return std::unexpected(std::string("untrusted signer"));
    return base::Bytes(key->begin(), key->end());
  }
  // With a pin, an unsigned document is refused before its rolling hash is looked at.
  if (pinned) return std::unexpected(std::string("expected a signed document from a pinned signer, got an unsigned one"));
  if (!header->rolling_hash) return base::Bytes{};
  auto rolling = compute_rolling_hash(doc);
  if (!rolling) return std::unexpected(rolling.error());
  if (auto ok = reference_compare(&*header->rolling_hash, Kind::hb, *rolling, "Missing rolling hash (hb) in header",
                                  "Invalid rolling hash size: expected 32 bytes, found {}",
                                  "Rolling hash verification failed: file has been modified");
      !ok) {
    return std::unexpected(ok.error());
  }
  return base::Bytes{};
}

// parse_verified_header's verdict in the same form.
inline std::expected<base::Bytes, std::string> verified_verdict(base::ByteView doc, const PinnedKey& pinned) {
  auto h = parse_verified_header(doc, pinned);
  if (!h) return std::unexpected(h.error());
  // The key's presence in the returned header is what marks the document as signed.
  if (!h->signer_pubkey) return base::Bytes{};
  const base::ByteView key = h->signer_pubkey->payload();
  return base::Bytes(key.begin(), key.end());
}

}  // namespace qxd::testing
