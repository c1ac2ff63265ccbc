/*
 * Makes text fit for display by writing control characters and malformed UTF-8 as \xNN escapes and
 * copying the rest unchanged. One classifier decides character by character and reports the length
 * to step over, and both the escaping and the yes-or-no test advance by that length.
 */
#include "qxd/inspect/printable.hpp"

#include "base/utf8.hpp"

namespace qxd {
namespace {

bool is_control(char32_t c) { return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f); }

// Whether the character at `at` is one that must be written as bytes, and its length.
bool unprintable_at(std::string_view text, std::size_t at, std::size_t& length, bool keep_line_feeds) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) {
    length = 1;
    return byte == 0x7f || (byte < 0x20 && !(byte == '\n' && keep_line_feeds));
  }
  const base::Utf8Char ch = base::utf8_decode_at(text, at);
  length = ch.length;
  // U+FFFD can also stand for a malformed sequence, so the raw bytes are compared: a real EF BF BD
  // is kept, anything else is escaped.
  if (ch.c == 0xFFFD) return text.substr(at, ch.length) != "\xEF\xBF\xBD";
  return is_control(ch.c);
}

}  // namespace

void append_printable(std::string& out, std::string_view text, bool keep_line_feeds) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t at = 0;
  std::size_t clean = 0;  // where the run not yet copied starts
  while (at < text.size()) {
    std::size_t length = 1;
    if (!unprintable_at(text, at, length, keep_line_feeds)) {
      at += length;
      continue;
    }
    // Copies the pending run first, then escapes each byte of the character: a, b, byte 07, c
    // comes out as ab\x07c, and U+0085 as \xC2\x85.
    out.append(text, clean, at - clean);
    for (std::size_t i = at; i < at + length; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
    at += length;
    clean = at;
  }
  out.append(text, clean);
}

std::string printable(std::string_view text, bool keep_line_feeds) {
  std::string out;
  append_printable(out, text, keep_line_feeds);
  return out;
}

bool has_unprintable(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    // Line feeds pass here, so text is not flagged merely for having several lines.
    if (unprintable_at(text, at, length, true)) return true;
    at += length;
  }
  return false;
}

}  // namespace qxd
