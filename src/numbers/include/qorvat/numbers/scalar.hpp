#pragma once
// Scalar: a base-two floating-point number with a 64-bit fraction and a 16-bit
// biased exponent. Overflow, underflow and impossible operations give named
// states instead of IEEE infinities and NaNs: vanished (too small, signed),
// transfinite (too large, signed), a signless infinity, and undefined values
// that carry the reason code of the operation that failed.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvat::numbers {

// Reason codes of undefined values (the top byte of the fraction).
enum class UndefinedReason : std::uint8_t {
  General = 0x01,
  SqrtNegative = 0x02,
  SqrtVanished = 0x03,
  TangentImprecise = 0x05,
  ArcsineDomain = 0x06,
  SineImprecise = 0x07,
  LogNegative = 0x08,
  LogTransfinite = 0x09,
  LogNegligible = 0x0A,
  NegativeIrrationalPower = 0x0D,
  TransfinitePower = 0x0E,
  VanishedPower = 0x0F,
  IndeterminateSign = 0x10,
  ClampUnordered = 0x11,
  MaxUnordered = 0x12,
  TransfiniteModTransfinite = 0x13,
  ModTransfinitePeriod = 0x14,
  TransfiniteMod = 0x15,
  VanishedModVanished = 0x16,
  ModVanishedPeriod = 0x17,
  NegligibleDivNegligible = 0x18,
  NegligibleMulTransfinite = 0x19,
  TransfiniteAddTransfinite = 0x1A,
  FiniteAddTransfinite = 0x1B,
  TransfiniteAddFinite = 0x1C,
  VanishedAddVanished = 0x1D,
  OrEscaped = 0x1E,
  NotANumber = 0x1F,
  AndEscaped = 0xE0,
  XorEscaped = 0xE1,
  VanishedSubVanished = 0xE2,
  TransfiniteSubFinite = 0xE3,
  FiniteSubTransfinite = 0xE4,
  TransfiniteSubTransfinite = 0xE5,
  TransfiniteMulNegligible = 0xE6,
  TransfiniteDivTransfinite = 0xE7,
  ModuloVanishedPeriod = 0xE8,
  VanishedModuloVanished = 0xE9,
  TransfiniteModulo = 0xEA,
  ModuloTransfinitePeriod = 0xEB,
  TransfiniteModuloTransfinite = 0xEC,
  MinUnordered = 0xED,
  IndeterminateCircle = 0xEE,
  FractionOfInfinity = 0xEF,
  PowerVanishedExponent = 0xF0,
  PowerTransfiniteExponent = 0xF1,
  LogBaseOne = 0xF4,
  LogNegligibleBase = 0xF5,
  LogTransfiniteBase = 0xF6,
  LogNegativeBase = 0xF7,
  CosineImprecise = 0xF8,
  ArccosineDomain = 0xF9,
  SqrtTransfinite = 0xFC,
};

// The symbol written after "℘" and the meaning of a reason code. Codes
// without a symbol of their own give "" and the general meaning.
struct ReasonText {
  std::string_view symbol;
  std::string_view meaning;
};
ReasonText undefined_reason_text(std::uint8_t code);

enum class ScalarKind : std::uint8_t {
  Zero,
  Finite,
  Infinity,
  PositiveVanished,
  NegativeVanished,
  PositiveTransfinite,
  NegativeTransfinite,
  Undefined,
};

// Ordering of compare(): less, equal, greater, or unordered.
enum class ScalarOrder : std::uint8_t { Less = 0xFF, Equal = 0, Greater = 1, Unordered = 0xFE };

// Text form options: radix (2 to 36, 10 when absent), significant digits
// (floor(64 / log2 radix) when absent) and glyph digits (U+0010 + d for
// radices up to 16).
struct ScalarTextOptions {
  std::optional<std::uint32_t> radix;
  std::optional<std::uint32_t> digits;
  bool glyphs = false;
};

struct Scalar {
  static constexpr std::uint16_t kBias = 32768;

  // Ordinary values (exponent != 0): with x = fraction / 2^63, the value is
  // x * 2^(exponent - kBias) when the top bit is set and (x - 2) * 2^(...) when
  // it is clear. Exponent 0 marks a special state described by the fraction.
  std::uint64_t fraction = 0;
  std::uint16_t exponent = 0;

  friend bool operator==(const Scalar&, const Scalar&) = default;

  // Canonical special states.
  static constexpr Scalar zero() { return {0, 0}; }
  static constexpr Scalar infinity() { return {~std::uint64_t{0}, 0}; }
  static constexpr Scalar vanished(bool negative) {
    return {negative ? std::uint64_t{0xC0} << 56 : std::uint64_t{0x20} << 56, 0};
  }
  static constexpr Scalar transfinite(bool negative) {
    return {negative ? std::uint64_t{0x80} << 56 : std::uint64_t{0x40} << 56, 0};
  }
  static constexpr Scalar undefined(UndefinedReason r) {
    return {std::uint64_t{static_cast<std::uint8_t>(r)} << 56, 0};
  }

  static Scalar from_u64(std::uint64_t v);
  static Scalar from_i64(std::int64_t v);
  // Exact; infinities become transfinite and NaN the undefined reason 1F.
  static Scalar from_double(double v);
  static Scalar from_long_double(long double v);

  ScalarKind kind() const;
  bool is_finite() const { return exponent != 0; }
  // Meaningful for undefined values only.
  std::uint8_t reason() const { return static_cast<std::uint8_t>(fraction >> 56); }
  // Nearest double; vanished gives a signed zero, transfinite and infinity
  // give infinities, undefined gives NaN.
  double to_double() const;
  long double to_long_double() const;
  bool is_integer() const;

  Scalar add(Scalar b) const;
  Scalar sub(Scalar b) const;
  Scalar mul(Scalar b) const;
  Scalar div(Scalar b) const;
  Scalar pow(Scalar b) const;   // this raised to b
  Scalar log(Scalar b) const;   // logarithm of this to the base b
  Scalar bit_and(Scalar b) const;
  Scalar neg() const;
  Scalar abs() const;
  ScalarOrder compare(Scalar b) const;
  Scalar log2() const;

  Scalar operator+(Scalar b) const { return add(b); }
  Scalar operator-(Scalar b) const { return sub(b); }
  Scalar operator*(Scalar b) const { return mul(b); }
  Scalar operator/(Scalar b) const { return div(b); }
  Scalar operator-() const { return neg(); }
};

// Base-2 logarithm of m / 2^63 * 2^(exponent - kBias), built bit by bit.
// `m` is read like a Scalar fraction: exponent 0 means a special input and a
// clear top bit a negative value.
Scalar log2_magnitude(std::uint64_t m, std::uint16_t exponent);

// The text form; a radix outside 2 to 36 gives an error text.
std::string to_string(const Scalar& v, const ScalarTextOptions& options = {});

// For base::format: radix 10 with the default digits.
void to_text(std::string& out, const Scalar& v);

}  // namespace qorvat::numbers
