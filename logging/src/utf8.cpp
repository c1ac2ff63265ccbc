/*
 * Strips Unicode white space from both ends of UTF-8 text, decoding one scalar at a time, and
 * returns a view into the caller's bytes.
 */
#include "utf8.hpp"

#include <cstdint>

namespace logging::detail {
namespace {

// Decodes the scalar at `i` of valid UTF-8 and its byte length.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
  std::uint8_t c = b(0);
  if (c < 0x80) {
    len = 1;
    return c;
  }
  if (c < 0xE0) {
    len = 2;
    return ((c & 0x1Fu) << 6) | (b(1) & 0x3Fu);
  }
  if (c < 0xF0) {
    len = 3;
    // The bytes E3 80 80 give 3 << 12, which is 0x3000, one of the spaces below.
    return ((c & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
  }
  len = 4;
  return ((c & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t len = 0;
    if (!is_space(decode_at(text, start, len))) break;
    start += len;
  }
  std::size_t end = text.size();
  // For text that is all white space `start` has already reached the end, so this loop is skipped
  // and the result is empty.
  while (end > start) {
    // Step back to the first byte of the last scalar.
    std::size_t b = end - 1;
    while (b > start && (static_cast<std::uint8_t>(text[b]) & 0xC0) == 0x80) --b;
    std::size_t len = 0;
    // `len` goes unused here, as the scalar runs from `b` to `end`.
    if (!is_space(decode_at(text, b, len))) break;
    end = b;
  }
  return text.substr(start, end - start);
}

}  // namespace logging::detail
