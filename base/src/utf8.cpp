/*
 * Checks, decodes and cleans UTF-8 text that may hold broken bytes. well_formed_length() is the
 * base: it either measures a sequence or says how many bytes to skip, and the decoding, trimming
 * and stripping functions advance by its answer. Since a skip is at least one byte, their loops
 * always end. Indexes passed in must lie inside the text.
 */
#include "base/utf8.hpp"

#include <cstdint>

namespace base {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `s[i]`, or 0 with `bad` set to how many
// bytes form the maximal ill-formed prefix there.
std::size_t well_formed_length(std::string_view s, std::size_t i, std::size_t& bad) {
  auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t b0 = at(i);
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // After E0 a lower second byte would be overlong; after ED a higher one would encode a
    // surrogate (D800 to DFFF).
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    // After F0 a lower second byte would be overlong; after F4 a higher one would pass U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    std::uint8_t b = at(i + k);
    std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) break;
  }
  if (k > need) return need + 1;
  // For E2 82 41 the loop stops at k = 2, so the two broken bytes are skipped together and 41 is
  // read afresh.
  bad = k;
  return 0;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    std::size_t n = well_formed_length(bytes, i, bad);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      i += bad;
    }
  }
  return out;
}

std::string escape_controls(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<std::uint8_t>(ch);
    // The backslash is escaped too, as \x5c, so a literal "\x0a" in the input cannot pass for an
    // escaped newline. Bytes from 0x80 up go through unchanged.
    if (c < 0x20 || c == 0x7F || c == '\\') {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

namespace {

// The code point of the well-formed sequence at `s[i]` of length `n`.
char32_t code_point(std::string_view s, std::size_t i, std::size_t n) {
  auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(s[i + k])); };
  switch (n) {
    case 1: return at(0);
    // C3 A9 gives 3 << 6 | 0x29, which is U+00E9.
    case 2: return (at(0) & 0x1F) << 6 | (at(1) & 0x3F);
    case 3: return (at(0) & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
    default: return (at(0) & 0x07) << 18 | (at(1) & 0x3F) << 12 | (at(2) & 0x3F) << 6 | (at(3) & 0x3F);
  }
}

bool hidden(char32_t c) {
  // Newline is the one control kept; tab and carriage return count as hidden.
  if (c == U'\n') return false;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  // These are the invisible direction marks, embeddings, overrides and isolates, which can make
  // text display in another order than it is stored.
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

Utf8Char utf8_decode_at(std::string_view text, std::size_t i) {
  std::size_t bad = 0;
  const std::size_t n = well_formed_length(text, i, bad);
  if (n == 0) return {0xFFFD, bad};
  return {code_point(text, i, n), n};
}

bool is_white_space(char32_t c) noexcept {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return true;
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Char c = utf8_decode_at(text, begin);
    if (!is_white_space(c.c)) break;
    begin += c.length;
  }
  // The scan runs forward and moves the end past each character that is not white space, so inner
  // spaces stay and trailing ones fall off. Text of white space alone gives an empty view.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    const Utf8Char c = utf8_decode_at(text, i);
    i += c.length;
    if (!is_white_space(c.c)) end = i;
  }
  return text.substr(begin, end - begin);
}

std::string strip_controls_and_bidi(std::string_view bytes) {
  // Repairing first means the loop below never meets a length of 0, which would stop it advancing.
  const std::string text = utf8_lossy(bytes);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t bad = 0;
    const std::size_t n = well_formed_length(text, i, bad);  // the text is well formed now
    if (!hidden(code_point(text, i, n))) out.append(text, i, n);
    i += n;
  }
  return out;
}

std::size_t utf8_cut(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text.size();
  // Steps back from a continuation byte to the start of its character: 61 C3 A9 cut at 2 gives 1.
  // Reading text[end] is in range because the text is longer than max.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

std::string clip_outside_text(std::string text) {
  text.resize(utf8_cut(text, kMaxOutsideText));
  return text;
}

}  // namespace base
