#pragma once
// The `x` kind's text coding: NFC, then one fixed prefix code per Unicode scalar
// value from the built-in codebook (codes of 3 to 24 bits, sent high bit first).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.hpp"
#include "qxd/error.hpp"

namespace qxd {

// The codebook file as built into the program ("HUFF", version 1, 1,112,064 entries).
base::ByteView codebook_bytes();

// Code of one scalar value: bits right-aligned, length 3 to 24 (0 for non-scalars).
struct TextCode {
  std::uint32_t bits = 0;
  std::uint8_t length = 0;
};
TextCode text_code(char32_t c);

// NFC of a text (invalid UTF-8 becomes U+FFFD first); ASCII comes back unchanged.
std::string normalize_nfc(std::string_view text);

// Codes of the normalised text and its character count.
std::pair<base::Bytes, std::uint64_t> encode_text_value(std::string_view text);
// Appends EWE(count) and the codes: the `x` payload.
void append_text_value(base::Bytes& out, std::string_view text);

struct DecodedText {
  std::string text;
  std::size_t bytes_used = 0;
};
// Decodes `count` (at least 1) characters from `input`; reports the bytes they took.
// Failures are InvalidDataMsg "Huffman decode: ...".
std::expected<DecodedText, QxdError> decode_text_value(base::ByteView input, std::uint64_t count);

namespace detail {
// Builds the lookup tables afresh and drops them (to time the first use).
std::size_t build_text_tables();
}  // namespace detail

}  // namespace qxd
