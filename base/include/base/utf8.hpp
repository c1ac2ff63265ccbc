#pragma once
// Reading bytes of unknown origin (paths, arguments) as UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// One character of a UTF-8 text: its code point and how many bytes it takes.
// A maximal ill-formed subsequence reads as U+FFFD of that many bytes, as
// utf8_lossy replaces it.
struct Utf8Char {
  char32_t c;
  std::size_t length;  // at least 1, never past the end
};
Utf8Char utf8_decode_at(std::string_view text, std::size_t i);

// The Unicode White_Space property: U+0009 to U+000D, the space, U+0085,
// U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c) noexcept;

// `text` without the White_Space characters at either end (read as utf8_decode_at does).
std::string_view trim_white_space(std::string_view text) noexcept;

// `bytes` as UTF-8, each maximal ill-formed subsequence replaced by one U+FFFD
// (the replacement rule of the Unicode standard, section 3.9).
std::string utf8_lossy(std::string_view bytes);

// `bytes` for an error text or a log line: each control byte (below 0x20, and
// 0x7F) and each backslash written as "\xNN", everything else as it is.
std::string escape_controls(std::string_view bytes);

// Text from outside for the screen: utf8_lossy, then without control characters
// (C0 but the line feed, DEL, C1) and without the bidirectional formatting
// characters (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069).
std::string strip_controls_and_bidi(std::string_view bytes);

// The length of the longest prefix of `text` of at most `max` bytes that does
// not end inside a UTF-8 character.
std::size_t utf8_cut(std::string_view text, std::size_t max);

// The most of an outside party's text (a service's refusal, a peer's bytes) that
// one log line carries.
inline constexpr std::size_t kMaxOutsideText = 256;

// `text` cut to at most kMaxOutsideText bytes, never inside a UTF-8 character.
std::string clip_outside_text(std::string text);

}  // namespace base
