#pragma once
// The walk over the fixed front of a header (magic, z, y, b, optional l, optional
// e) up to the provenance-hash slot, written once for the hash, signature and
// builder code. Callers differ only in their words, kept as tables here.

#include <cstddef>
#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "qxd/error.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/value.hpp"

namespace qxd::detail {

struct PrefixWords {
  const char* too_small;  // text for fewer than 4 bytes; null: no check
  const char* bad_magic;  // text for a wrong magic; null: no check
  const char* version;    // each with one "{}" for the reader's error
  const char* backward;
  const char* header_len;
  const char* file_len;
};

// Digest computations and the builder.
inline constexpr PrefixWords digest_words{
    "File too small to be valid QXD", "Invalid QXD magic number", "Failed to parse version: {}",
    "Failed to parse backward compat: {}", "Failed to parse header length: {}",
    "Failed to parse file length: {}"};
// fill_rolling_hash and the builder read from index 4 without a magic check.
inline constexpr PrefixWords digest_words_no_magic{
    digest_words.too_small, nullptr, digest_words.version, digest_words.backward,
    digest_words.header_len, digest_words.file_len};
// Slot locators.
inline constexpr PrefixWords locator_words{"Invalid QXD magic", "Invalid QXD magic", "version: {}",
                                           "backward: {}", "header_len: {}", "file_len: {}"};
// Slot fillers read from index 4 without any check.
inline constexpr PrefixWords filler_words{nullptr, nullptr, locator_words.version, locator_words.backward,
                                          locator_words.header_len, locator_words.file_len};

// The position of the value after the prefix (the hp slot), or the error in `words`.
std::expected<std::size_t, std::string> walk_header_prefix(base::ByteView doc, const PrefixWords& words);

// A value read at `pos` (advanced past it), the error as its display text.
std::expected<QxdType, std::string> read_value(base::ByteView doc, std::size_t& pos);

// The slot whose payload is the last `payload_len` bytes before `end`.
SlotLocation slot_ending_at(base::ByteView doc, std::size_t marker_pos, std::size_t end, std::size_t payload_len);
// The slot of a byte-array value that ends at `end`.
SlotLocation slot_of(base::ByteView doc, std::size_t marker_pos, std::size_t end, const QxdType& value);

// "... at position {}. Found byte: 0x{:02X} ('{}')": position, hex and the byte as a character.
std::string found_byte_text(const char* what, base::ByteView doc, std::size_t pos);

}  // namespace qxd::detail
