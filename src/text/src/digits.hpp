#pragma once
// Digit writing shared by the number and time formatters.

#include <cstdint>
#include <string>

namespace qorvat::text::detail {

enum class DisplayBase { Hex, Decimal, Dozenal };

// The display base byte read once: 16 and 10 as themselves, anything else 12.
DisplayBase current_base();

// Digits of n, most significant first, padded on the left to `min_width`.
// Radix 12 writes glyph code points (U+0010 + d), radix 16 upper-case hex.
void append_digits(std::string& out, std::uint64_t n, std::uint32_t radix, std::size_t min_width = 1);
std::string digits(std::uint64_t n, std::uint32_t radix, std::size_t min_width = 1);

}  // namespace qorvat::text::detail
