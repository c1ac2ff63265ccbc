#pragma once
// Pages of conversation rows as devices hand them to each other: the page in
// memory, its document (one "hist_page" section with `oldest` and `more`, then
// per row a "row" section followed by the row's "mark" sections), the seal it
// travels under and the fingerprint that names the sealing key.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/conversation/message_row.hpp"
#include "qorvat/storage/message_rows.hpp"

namespace qorvat::storage {

// A page carries each row in the conversation's own row record, with only the
// fields clone_row_record (message_rows.hpp) copies set.
using PageRow = conversation::MessageRow;

// Rows oldest first; `oldest` the oldest time the page reaches back to and
// `more` whether the sender holds older rows.
struct HistoryPage {
  std::int64_t oldest = 0;
  bool more = false;
  std::vector<PageRow> rows;
  friend bool operator==(const HistoryPage&, const HistoryPage&) = default;
};

// The largest preview a page row keeps.
inline constexpr std::size_t kPagePreviewMax = 1730;

// The page document, unsigned, created at `created` (e6 ticks).
std::expected<base::Bytes, std::string> history_page_document(const HistoryPage& page, std::int64_t created);
// The document sealed under `key` (XChaCha20-Poly1305 box, no associated data):
// the document builder's error, or "aead::Error" for a document too long to seal.
std::expected<base::Bytes, std::string> build_history_page(const HistoryPage& page, std::span<const std::uint8_t, 32> key);
// `plain` sealed as a page is; "aead::Error" when it is too long.
std::expected<base::Bytes, std::string> seal_page_bytes(std::span<const std::uint8_t, 32> key, base::ByteView plain);

// A page document read back. Rows whose time or text do not read and marks that
// do not fit are dropped one by one; errors: "page failed verified read: {}",
// "page has no hist_page section", "page missing oldest".
std::expected<HistoryPage, std::string> read_history_page(base::ByteView document);

// A sealed page opened under `key` (a box, else the legacy ChaCha20-Poly1305
// form with a 12-byte nonce) and read: the opening errors ("ciphertext too
// short: {} bytes (need ≥ 28 for a legacy nonce + tag)", "decrypt failed under
// both XChaCha and legacy ChaCha formats") or read_history_page's.
std::expected<HistoryPage, std::string> open_sealed_page(std::span<const std::uint8_t, 32> key, base::ByteView sealed);

// The first four bytes of BLAKE3 of the key, read little-endian.
std::uint32_t seal_key_fingerprint(std::span<const std::uint8_t, 32> key);

}  // namespace qorvat::storage
