#pragma once
// The text values of the XMP attributes that carry a spectral response: escapes
// undone, rows of numbers, and a 32-byte light value written in hexadecimal.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace farnu {

// `text` with every non-overlapping occurrence of `pattern`, left to right,
// replaced by `byte`.
std::string replace_with_byte(std::string_view text, std::string_view pattern, char byte);

// The rows of a text cut at every `separator` (empty pieces kept); each row's
// tokens are cut at Unicode white space and read as 32-bit floats.
struct NumberRows {
  std::string_view text;
  char separator = ';';
  std::size_t at = 0;    // where the next row starts
  bool done = false;
};
// The next row's values; nothing at the end. The first token that does not read as
// a number ends the rows with the error "invalid number '{token}'".
std::expected<std::optional<std::vector<float>>, std::string> next_number_row(NumberRows& rows);

// The tokens of `text` between runs of Unicode white space.
std::vector<std::string_view> split_white_space(std::string_view text);

// One token as a 32-bit float: decimal or exponent form, "inf" or "nan", an
// optional leading "+"; a value beyond the float's range reads as infinity or 0.
std::optional<float> parse_f32(std::string_view token);

// 64 hexadecimal digits (white space around them trimmed) as 32 bytes.
std::optional<std::array<std::uint8_t, 32>> parse_hex32(std::string_view text);

}  // namespace farnu
