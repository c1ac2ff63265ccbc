#pragma once
// Walking the text handed to the renderer, which may hold any bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vimra::text {

// Appends `text` to `out` as well-formed UTF-8, each ill-formed sequence as U+FFFD.
void append_checked_utf8(std::string& out, std::string_view text);

// The character at `text[i]` and its length in bytes (at least 1, never past the end);
// a maximal ill-formed subsequence reads as one U+FFFD of its length.
struct Utf8Char {
  char32_t c;
  std::uint32_t length;
};
Utf8Char decode_utf8(std::string_view text, std::size_t i);

// Appends `c` encoded as UTF-8; a surrogate or a value past U+10FFFF as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

}  // namespace vimra::text
