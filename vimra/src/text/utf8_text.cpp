/*
 * Decodes, encodes and checks UTF-8 on top of utf8proc and the base helpers. Ill-formed input
 * turns into U+FFFD instead of an error, so callers have no failure to handle.
 */
#include "utf8_text.hpp"

#include <utf8proc.h>

#include "base/utf8.hpp"

namespace vimra::text {

Utf8Char decode_utf8(std::string_view text, std::size_t i) {
  const base::Utf8Char c = base::utf8_decode_at(text, i);
  return {c.c, static_cast<std::uint32_t>(c.length)};
}

void append_utf8(std::string& out, char32_t c) {
  // With surrogates and too large values replaced, the encoder yields one to four bytes, which the
  // buffer holds.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  utf8proc_uint8_t bytes[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

bool is_white_space(char32_t c) { return base::is_white_space(c); }

void append_checked_utf8(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    utf8proc_int32_t c = -1;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                              static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    if (n <= 0 || c < 0) {
      // The first i bytes have passed the check and are copied unchanged; only the rest is
      // converted. For "ab", a 0xFF byte and "c", i is 2 here.
      out.append(text.substr(0, i));
      out.append(base::utf8_lossy(text.substr(i)));
      return;
    }
    i += static_cast<std::size_t>(n);
  }
  out.append(text);
}

}  // namespace vimra::text
