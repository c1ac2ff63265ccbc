#pragma once
// Numbers for the interface, in the process-wide display base: 10, 12 (the
// default) or 16. Dozenal digit d is written as the code point U+0010 + d,
// which the interface fonts draw as the dozenal digit glyphs; dozenal digits
// also have words (Zil, Zila, ... Stelor). Measured quantities in dozenal
// display are doubling counts: the base-2 logarithm in their unit.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qorvat::text {

// The display base byte. Any value but 10 and 16 behaves as 12. Written by the
// settings code; formatters read it on every call.
std::uint8_t display_base();
void set_display_base(std::uint8_t base);

inline constexpr std::array<std::string_view, 12> kDozenalWords = {
    "Zil", "Zila", "Zilor", "Ter", "Tera", "Teror", "Lun", "Luna", "Lunor", "Stel", "Stela", "Stelor"};

// Following the display base.
std::string format_u32_in_base(std::uint32_t n);
std::string format_u64_in_base(std::uint64_t n);  // dozenal clamps to 2^63 - 1
std::string format_i32_in_base(std::int32_t n);
// Hex clamps to 2^32 - 1; dozenal writes the doubling count (the text
// "empty" in the current language for 0).
std::string format_count(std::uint64_t n);
// Thousandths, 0 to 1000.
std::string format_permille(std::uint64_t p);

// Independent of the display base.
std::string dozenal_digits(std::uint32_t n);
std::string format_signed_dozenal_arrow(std::int32_t n);  // "↑"/"↓" and the digits of |n|
std::string dozenal_words(std::uint32_t n);               // "Zila Zil" for 12
std::string format_signed_dozenal_words(std::int32_t n);
// Every glyph U+0010..U+001B replaced by its word, nothing between words.
std::string dozenal_glyphs_to_words(std::string_view text);
// The doubling count of x with `places` fraction digits (1 to 17); values
// below 1 give the arrow form of floor(log2 x).
std::string format_real_dozenal(double x, std::uint32_t places);
// "·" and exactly `places` (1 to 17) glyph digits of the fractional part of x.
std::string format_fraction_dozenal(double x, std::uint32_t places);

}  // namespace qorvat::text
