// Symbols and meanings of the undefined reasons.

#include "qorvat/numbers/scalar.hpp"

namespace qorvat::numbers {

namespace {

// Pairs a reason code with the symbol and meaning shown for it.
struct ReasonEntry {
  // The code occupies the top byte of an undefined Scalar's fraction, so changing one changes what
  // stored values mean.
  std::uint8_t code;
  ReasonText text;
};

// Codes must stay unique, since the lookup returns the first match, and must avoid the bytes that
// mark other kinds: 0x20, for instance, reads as vanished. Rows need not be sorted. In the symbols
// the operand mark sits on the side where that operand stands, so "-@" (0x08) is a negative value
// and "@-" (0xF7) a negative base. Operand order also separates pairs such as 0x19 and 0xE6, which
// both describe a negligible value times a transfinite one.
constexpr ReasonEntry kReasons[] = {
    {0x02, {"√-", "Square root of negative value"}},
    {0x03, {"√↓", "Square root of vanished value"}},
    {0xFC, {"√↑", "Square root of transfinite value"}},
    {0x05, {"t", "Tangent of value with imprecise period position"}},
    {0x07, {"s", "Sine of value with imprecise period position"}},
    {0xF8, {"c", "Cosine of value with imprecise period position"}},
    {0x06, {"S", "Arcsine of value outside domain [-1,1]"}},
    {0xF9, {"C", "Arccosine of value outside domain [-1,1]"}},
    {0x08, {"-@", "Logarithm of negative value"}},
    {0x09, {"⬆@", "Logarithm of transfinite value"}},
    {0x0A, {"⬇@", "Logarithm of negligible value"}},
    {0xF4, {"@1", "Logarithm base One"}},
    {0xF5, {"@⬇", "Logarithm with negligible base"}},
    {0xF6, {"@⬆", "Logarithm with transfinite base"}},
    {0xF7, {"@-", "Logarithm with negative base"}},
    {0x0D, {"-^", "Negative value raised to irrational power"}},
    {0x0E, {"⬆^", "Transfinite value raised to power"}},
    {0x0F, {"↓^", "Vanished value raised to power"}},
    {0xF0, {"^↓", "Value raised to vanished power"}},
    {0xF1, {"^⬆", "Value raised to transfinite power"}},
    {0x10, {"±∅", "Sign/direction of Zero or Infinity is indeterminate"}},
    {0xEE, {"⊥⊙", "Indeterminate Scalar → Circle conversion"}},
    {0xEF, {"⨅∞", "Fractional part of Infinity"}},
    {0x11, {"∩", "Clamp with non-ordered ambiguous values"}},
    {0x12, {"⌈", "Maximum of non-ordered ambiguous values"}},
    {0xED, {"⌊", "Minimum of non-ordered ambiguous values"}},
    {0x13, {"⬆%⬆", "Transfinite numerator modulus with transfinite period"}},
    {0x14, {"%⬆", "Modulus with transfinite period (signless or mismatched signs)"}},
    {0x15, {"⬆%", "Transfinite numerator modulus"}},
    {0x16, {"↓%↓", "Vanished numerator modulus with vanished period"}},
    {0x17, {"%↓", "Modulus with vanished period"}},
    {0xE8, {"‰↓", "Modulo with vanished period"}},
    {0xE9, {"↓‰↓", "Vanished numerator modulo with vanished period"}},
    {0xEA, {"⬆‰", "Transfinite numerator modulo"}},
    {0xEB, {"‰⬆", "Modulo with transfinite period (signless or mismatched signs)"}},
    {0xEC, {"⬆‰⬆", "Transfinite numerator modulo with transfinite period"}},
    {0x18, {"⬇/⬇", "Negligible value division by negligible value"}},
    {0xE7, {"⬆/⬆", "Transfinite value division by transfinite value"}},
    {0x19, {"⬇×⬆", "Negligible value multiplication with transfinite value"}},
    {0xE6, {"⬆×⬇", "Transfinite value multiplication with negligible value"}},
    {0x1A, {"⬆+⬆", "Transfinite value addition with transfinite value"}},
    {0x1B, {"+⬆", "Finite value addition with transfinite value"}},
    {0x1C, {"⬆+", "Transfinite value addition with finite value"}},
    {0x1D, {"↓+↓", "Vanished value addition with vanished value"}},
    {0xE2, {"↓-↓", "Vanished value subtraction with vanished value"}},
    {0xE3, {"⬆-", "Transfinite value subtraction with finite value"}},
    {0xE4, {"-⬆", "Finite value subtraction with transfinite value"}},
    {0xE5, {"⬆-⬆", "Transfinite value subtraction with transfinite value"}},
    {0x1E, {"|", "OR with escaped value"}},
    {0xE0, {"&", "AND with escaped value"}},
    {0xE1, {"⊻", "XOR with escaped value"}},
};

}  // namespace

// Accepts any byte and does not fail; codes without a row share one general answer.
ReasonText undefined_reason_text(std::uint8_t code) {
  // A linear scan is enough for a table this short, and it lets rows be grouped by topic instead
  // of by code.
  for (const auto& r : kReasons) {
    if (r.code == code) return r.text;
  }
  // The empty symbol makes to_string write a bare "℘" for such codes, as it does for 0x01 and
  // 0x1F.
  return {"", "General undefined or unimplemented"};
}

}  // namespace qorvat::numbers
