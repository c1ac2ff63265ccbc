/*
 * Converts bytes to and from hexadecimal and unpadded URL-safe base64, the latter through
 * libsodium. Decoding accepts a text only as a whole: malformed input gives an error, never a
 * partial result.
 */
#include "base/encoding.hpp"

#include <sodium.h>

#include "base/format.hpp"

namespace base {
namespace {

// Returns -1 for a character that is no hex digit, which from_hex tests before it combines the two
// halves.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string to_hex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.resize(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

std::expected<Bytes, std::string> from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::unexpected(format("hex: odd length {}", text.size()));
  Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    int hi = hex_value(text[2 * i]);
    int lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::unexpected(format("hex: bad digit near offset {}", 2 * i));
    // The first digit is the high half: "4f" gives 4 and 15, so 4 << 4 | 15 is 0x4F.
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return out;
}

std::string base64url_encode(ByteView bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The length libsodium reports includes a terminating NUL, so the buffer needs room for it.
  std::string out(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), kVariant);
  out.resize(out.size() - 1);  // drop the terminating NUL
  return out;
}

std::expected<Bytes, std::string> base64url_decode(std::string_view text) {
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // Four characters carry three bytes; the extra 3 covers the rounding down, and len trims the
  // rest.
  Bytes out(text.size() * 3 / 4 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium reports success even when it stops at a foreign character, so
  // end must also be compared with the end of the text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        kVariant) != 0 ||
      end != text.data() + text.size()) {
    return std::unexpected(std::string("base64url: malformed text"));
  }
  out.resize(len);
  return out;
}

}  // namespace base
