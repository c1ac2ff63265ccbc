#pragma once
// Text encodings of bytes: lower-case hex and base64url without padding.

#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace base {

std::string to_hex(ByteView bytes);
// Accepts upper and lower case; an odd length or a non-hex character is an error.
std::expected<Bytes, std::string> from_hex(std::string_view text);

std::string base64url_encode(ByteView bytes);
// Refuses padding, the standard alphabet's '+' and '/', and non-canonical trailing bits.
std::expected<Bytes, std::string> base64url_decode(std::string_view text);

}  // namespace base
