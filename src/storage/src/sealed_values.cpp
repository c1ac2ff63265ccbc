/*
 * Opens sealed byte strings and hands back the plaintext, or says why it can't. One entry point
 * takes an explicit nonce and reports failure only as an empty result. The other opens a box, then
 * peels a v'a' wrapper off the plaintext: two marker bytes, a size class, a little-endian length,
 * then the body. Its errors are texts, and the helpers at the top exist to render odd bytes and
 * 128-bit numbers in them.
 */
#include "qorvat/storage/sealed_values.hpp"

#include <cstdio>

#include "base/format.hpp"
#include "primitives/aead.hpp"
#include "primitives/seal_box.hpp"

namespace qorvat::storage {
namespace {

// The character whose code point is `b`, UTF-8 encoded.
void append_char(std::string& out, std::uint8_t b) {
  // Below 0x80 one byte is enough; the rest take two. For 0xE9 the top bits give 0xC3 and the low
  // six bits 0xA9.
  if (b < 0x80) {
    out.push_back(static_cast<char>(b));
  } else {
    out.push_back(static_cast<char>(0xC0 | (b >> 6)));
    out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
  }
}

// That character in single quotes, escaped the way a debug rendering of a
// character escapes it (backslash forms, \u{..} for what is not printable).
std::string quoted_char(std::uint8_t b) {
  std::string out = "'";
  switch (b) {
    case 0x00: out += "\\0"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\'': out += "\\'"; break;
    case '\\': out += "\\\\"; break;
    default:
      if (b < 0x20 || (b >= 0x7F && b <= 0xA0) || b == 0xAD) {
        char buf[12];
        std::snprintf(buf, sizeof buf, "\\u{%x}", b);
        out += buf;
      } else {
        append_char(out, b);
      }
  }
  out += "'";
  return out;
}

// Digits come out lowest first, so each goes in at the front. The test sits at the end of the loop
// so that zero yields "0" and not an empty text.
std::string decimal(unsigned __int128 v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

}  // namespace

std::optional<base::Bytes> open_sealed_with_nonce(std::span<const std::uint8_t, 32> key,
                                                  std::span<const std::uint8_t, 24> nonce, base::ByteView sealed) {
  if (sealed.size() < primitives::aead_tag_size) return std::nullopt;
  auto opened = primitives::aead_open(primitives::Aead::xchacha20_poly1305, key, nonce, sealed);
  if (!opened) return std::nullopt;
  return std::move(*opened);
}

std::expected<base::Bytes, std::string> open_avatar_wrapper(base::ByteView sealed_avatar,
                                                            std::span<const std::uint8_t, 32> key) {
  if (sealed_avatar.size() < 40) {
    return std::unexpected(
        base::format("Encrypted data too short: {} bytes (need at least 40)", sealed_avatar.size()));
  }
  auto plain = primitives::open_box(key, sealed_avatar);
  if (!plain) return std::unexpected(std::string("Decryption failed: aead::Error"));
  const base::Bytes& p = *plain;
  if (p.size() < 2) return std::unexpected(std::string("v'a' wrapper too short"));
  if (p[0] != 'v' || p[1] != 'a') {
    return std::unexpected("Expected v'a' wrapper, got " + quoted_char(p[0]) + quoted_char(p[1]));
  }
  // The size class is read from p[2] below, so a wrapper of just the two markers must stop here.
  if (p.size() == 2) return std::unexpected(std::string("Empty length encoding"));

  std::size_t width = 0;
  const char* name = "";
  switch (p[2]) {
    case '3': width = 1, name = "u8"; break;
    case '4': width = 2, name = "u16"; break;
    case '5': width = 4, name = "u32"; break;
    case '6': width = 8, name = "u64"; break;
    default: {
      std::string text = "Unknown length size class: ";
      append_char(text, p[2]);
      return std::unexpected(text);
    }
  }
  // Two markers, the class byte and the length field: class '4' gives a header of 5 bytes.
  const std::size_t header = 3 + width;
  if (p.size() < header) return std::unexpected(base::format("Truncated {} length", name));
  std::uint64_t field = 0;
  // Lowest byte first: with class '4', the bytes 2C 01 give 300.
  for (std::size_t i = 0; i < width; ++i) field |= static_cast<std::uint64_t>(p[3 + i]) << (8 * i);
  // Both sums in 128 bits: a length past 2^64 can never be held, so it reads as truncated.
  const unsigned __int128 needed = static_cast<unsigned __int128>(field) + 1 + header;
  if (needed > p.size()) {
    return std::unexpected(
        base::format("v'a' wrapper truncated: expected {} bytes, got {}", decimal(needed), p.size()));
  }
  return base::Bytes(p.begin() + static_cast<std::ptrdiff_t>(header),
                     p.begin() + static_cast<std::ptrdiff_t>(needed));
}

}  // namespace qorvat::storage
