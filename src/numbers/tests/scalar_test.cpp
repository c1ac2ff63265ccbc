/*
 * Checks Scalar from the outside: its bit encoding and kinds, its text form, and its logarithms,
 * powers, arithmetic, bitwise and, and ordering. Most tests are tables of inputs and expected
 * results walked by one loop, with small helpers building values from doubles, raw fractions or
 * reason codes. Results that must be exact are compared as Scalars, where the encoding or reason
 * code counts, while irrational ones are converted to double and given a tolerance. The tests
 * share only constants and pure helpers, so they can run in any order.
 */
#include "qorvat/numbers/scalar.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/format.hpp"
#include "digit_glyphs.hpp"

namespace qorvat::numbers {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Scalar
// and outside the unnamed one. The raw fields are printed because different encodings can share
// the same text. The stream is set back to decimal for the exponent.
void PrintTo(const Scalar& s, std::ostream* os) {
  *os << to_string(s) << " (fraction " << std::hex << s.fraction << std::dec << ", exponent "
      << s.exponent << ")";
}

namespace {

using testing::glyphs;

// The fraction of a positive power of two: the top bit is set for positive finite values and the
// remaining bits are zero.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

Scalar num(double v) { return Scalar::from_double(v); }
// Exponent 0 marks a special state, so the fraction alone decides the kind.
Scalar special(std::uint64_t fraction) { return {fraction, 0}; }
// Puts the code in the top byte. It does not check that the code means undefined: 0x20 builds a
// vanished value.
Scalar undefined(std::uint8_t code) { return special(std::uint64_t{code} << 56); }

std::string text12(const Scalar& v) { return to_string(v, {.radix = 12, .digits = 3, .glyphs = true}); }

TEST(Scalar, EncodesTheDocumentedExamples) {
  struct Case {
    double value;
    std::uint64_t fraction;
    std::uint16_t exponent;
  };
  // Negative rows show that the significand runs from -2 up to, but not including, -1, as -2 +
  // fraction / 2^63. So -1.5 has fraction 2^62, while -1.0 is -2 halved and takes exponent 32767
  // with fraction 0.
  const Case cases[] = {
      {1.0, kTop, 32768},
      {1.5, kTop + (kTop >> 1), 32768},
      {3.0, kTop + (kTop >> 1), 32769},
      {-1.5, kTop >> 1, 32768},
      {-2.0, 0, 32768},
      {-1.0, 0, 32767},
  };
  for (const auto& c : cases) {
    Scalar s = num(c.value);
    EXPECT_EQ(s.fraction, c.fraction) << c.value;
    EXPECT_EQ(s.exponent, c.exponent) << c.value;
    EXPECT_EQ(s.to_double(), c.value);
  }
  EXPECT_EQ(Scalar::from_i64(-1), num(-1.0));
  // The smallest int64 has no positive counterpart in its type, so its magnitude cannot be had by
  // plain negation.
  EXPECT_EQ(Scalar::from_i64(std::numeric_limits<std::int64_t>::min()).to_double(), -0x1p63);
  // All 64 significant bits must survive, more than a double could hold.
  EXPECT_EQ(Scalar::from_u64(~std::uint64_t{0}).fraction, ~std::uint64_t{0});
}

TEST(Scalar, ClassifiesSpecialStatesByTheirFraction) {
  struct Case {
    std::uint64_t fraction;
    ScalarKind kind;
  };
  // Zero is recognised by a top byte of 0x00 or 0xFF whatever follows, except that all ones is
  // Infinity. The rows 0x40 and 0x7F are the two ends of the positive transfinite bytes.
  const Case cases[] = {
      {0, ScalarKind::Zero},
      {0x00FF'0000'0000'0000, ScalarKind::Zero},
      {0xFF00'0000'0000'0001, ScalarKind::Zero},
      {~std::uint64_t{0}, ScalarKind::Infinity},
      {0x2000'0000'0000'0000, ScalarKind::PositiveVanished},
      {0x4000'0000'0000'0000, ScalarKind::PositiveTransfinite},
      {0x7F00'0000'0000'0000, ScalarKind::PositiveTransfinite},
      {0x8000'0000'0000'0000, ScalarKind::NegativeTransfinite},
      {0xC000'0000'0000'0000, ScalarKind::NegativeVanished},
      {0x0800'0000'0000'0000, ScalarKind::Undefined},
      {0xF700'0000'0000'0000, ScalarKind::Undefined},
  };
  for (const auto& c : cases) EXPECT_EQ(special(c.fraction).kind(), c.kind) << std::hex << c.fraction;
}

TEST(Scalar, WritesRadixTwelveWithGlyphs) {
  // With three digits, 144 is written in full as 100, but 1728 needs four and turns scientific.
  // 1e6 is 402854 in radix 12 and shows 4.02, not 4.03, because digits are cut and not rounded.
  // The base mark C stays a plain letter even with glyphs on.
  const std::pair<Scalar, std::string> cases[] = {
      {num(1.5), glyphs("+1.6")},
      {num(144), glyphs("+100")},
      {num(1728), glyphs("+1.") + "×C^+" + glyphs("3")},
      {num(1e6), glyphs("+4.02") + "×C^+" + glyphs("5")},
      {num(0.001), glyphs("+0.00188")},
      {num(0x1p-20), glyphs("+2.X2") + "×C^-" + glyphs("6")},
      {num(3).log2(), glyphs("+1.70")},
      {num(-0.5), glyphs("-0.6")},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(text12(v), want) << v.to_double();
}

TEST(Scalar, WritesPlainDigitsInOtherRadices) {
  struct Case {
    double value;
    ScalarTextOptions options;
    std::string want;
  };
  // The double nearest 0.1 is not exactly one tenth, so a remainder is left and the zeros of
  // 0.100000 are written out; 1e6 is exact and ends right after its point. The 0.0001 row has 19
  // digits from the first non-zero one, the default for radix 10.
  const Case cases[] = {
      {1234567, {.radix = 10, .digits = 6}, "+1.23456×A^+6"},
      {0.1, {.radix = 10, .digits = 6}, "+0.100000"},
      {1e6, {.radix = 10, .digits = 6}, "+1.×A^+6"},
      {1, {}, "+1"},
      {255.5, {.radix = 16}, "+FF.8"},
      {-2.5, {.radix = 2}, "-10.1"},
      {35, {.radix = 36, .digits = 1}, "+Z"},
      {36 * 36, {.radix = 36, .digits = 1}, "+1.×10^+2"},
      {0.0001, {.radix = 10}, "+0.0001000000000000000047"},
      {0.00001, {.radix = 10, .digits = 2}, "+1.0×A^-5"},
      {0x1p-1000, {.radix = 2, .digits = 3}, "+1.×2^-1111101000"},
      // Glyphs only exist up to radix 16.
      {35, {.radix = 36, .digits = 2, .glyphs = true}, "+Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_string(num(c.value), c.options), c.want) << c.value;
}

TEST(Scalar, WritesHugeAndTinyValuesExactly) {
  // 2^32767 is the largest power of two; its first decimal digits are known.
  Scalar big{kTop, 65535};
  // 32767 is 4 * 8191 + 3, so the number is an 8 followed by 8191 zeros in radix 16, and 8191 is
  // 1FFF.
  EXPECT_EQ(to_string(big, {.radix = 16, .digits = 4}), "+8.×G^+1FFF");
  Scalar tiny{kTop, 1};  // 2^-32767
  // The exponent is written in the radix too: 32767 is fifteen ones in binary.
  EXPECT_EQ(to_string(tiny, {.radix = 2, .digits = 2}), "+1.×2^-111111111111111");
  EXPECT_EQ(to_string(Scalar::from_u64(1).div(Scalar::from_u64(4)), {.radix = 4}), "+0.1");
}

TEST(Scalar, WritesSpecialStates) {
  // Codes 0x01 and 0x1F have no row in the reason table, so their text is the bare sign.
  const std::pair<Scalar, std::string> cases[] = {
      {Scalar::zero(), "0"},
      {special(~std::uint64_t{0}), "⦉∞⦊"},
      {undefined(0x20), "⦉+↓⦊"},
      {Scalar::vanished(true), "⦉-↓⦊"},
      {Scalar::transfinite(false), "⦉+↑⦊"},
      {Scalar::transfinite(true), "⦉-↑⦊"},
      {undefined(0x08), "℘-@"},
      {undefined(0xF7), "℘@-"},
      {undefined(0x01), "℘"},
      {undefined(0x1F), "℘"},
      {undefined(0x10), "℘±∅"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(to_string(v), want);
  EXPECT_EQ(text12(Scalar::zero()), glyphs("0"));
  // Radix 20 has no glyphs, so the request is ignored and a plain 0 appears.
  EXPECT_EQ(to_string(Scalar::zero(), {.radix = 20, .glyphs = true}), "0");
  EXPECT_EQ(undefined_reason_text(0x08).meaning, "Logarithm of negative value");
  EXPECT_EQ(undefined_reason_text(0xFE).meaning, "General undefined or unimplemented");
}

TEST(Scalar, RejectsRadicesOutsideTwoToThirtySix) {
  for (std::uint32_t radix : {0u, 1u, 37u}) {
    EXPECT_EQ(to_string(num(5), {.radix = radix}), "Error: Only bases 2-36 are supported!");
    // Infinity is included to show that the radix is checked before the kind of value.
    EXPECT_EQ(to_string(Scalar::infinity(), {.radix = radix}), "Error: Only bases 2-36 are supported!");
  }
  EXPECT_EQ(base::format("{}", num(2.5)), "+2.5");
}

TEST(Scalar, ComputesLogarithmsBitByBit) {
  // Powers of two leave no fraction bits, so these three results are exact and compared as such.
  EXPECT_EQ(num(1).log2(), Scalar::zero());
  EXPECT_EQ(num(2).log2(), num(1));
  EXPECT_EQ(num(0x1p-3).log2(), num(-3));
  EXPECT_NEAR(num(3).log2().to_double(), std::log2(3.0), 1e-15);
  EXPECT_NEAR(num(0.75).log2().to_double(), std::log2(0.75), 1e-15);
  // The result is near 997, where neighbouring doubles are about 1e-13 apart, hence the wider
  // tolerance.
  EXPECT_NEAR(num(1e300).log2().to_double(), std::log2(1e300), 1e-12);
  EXPECT_NEAR(num(1000).log(num(10)).to_double(), 3.0, 1e-15);
}

TEST(Scalar, LogarithmsOfSpecialInputsCarryReasons) {
  struct Case {
    Scalar value;
    Scalar base;
    Scalar want;
  };
  // Every failing row has a single bad operand, so each reason is tied to one check. Zero is not a
  // failure: its logarithm is the signless Infinity. The last row expects an undefined input to
  // keep its own code.
  const Case cases[] = {
      {num(-2), num(2), undefined(0x08)},
      {Scalar::transfinite(false), num(2), undefined(0x09)},
      {Scalar::vanished(false), num(2), undefined(0x0A)},
      {num(8), num(1), undefined(0xF4)},
      {num(8), Scalar::vanished(false), undefined(0xF5)},
      {num(8), Scalar::transfinite(false), undefined(0xF6)},
      {num(8), num(-2), undefined(0xF7)},
      {Scalar::zero(), num(2), Scalar::infinity()},
      {undefined(0x05), num(2), undefined(0x05)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.log(c.base), c.want) << to_string(c.want);
  // The free function is also called with raw fields, once with the Zero state and once with -1.5,
  // whose top fraction bit is clear.
  EXPECT_EQ(log2_magnitude(0, 0), Scalar::infinity());
  EXPECT_EQ(log2_magnitude(kTop >> 1, 32768), undefined(0x08));
}

TEST(Scalar, ArithmeticOnSpecialValuesFollowsTheReasonTable) {
  Scalar one = num(1), tf = Scalar::transfinite(false), tn = Scalar::transfinite(true);
  Scalar vf = Scalar::vanished(false), vn = Scalar::vanished(true);
  struct Case {
    const char* what;
    Scalar got;
    Scalar want;
  };
  // Operand order matters: finite + transfinite is 0x1B and the reverse 0x1C. A vanished value
  // added to a finite one is absorbed, while two vanished values have no known sum. Zero times
  // transfinite is still Zero, but zero times Infinity is undefined.
  const Case cases[] = {
      {"finite + transfinite", one + tf, undefined(0x1B)},
      {"transfinite + finite", tf + one, undefined(0x1C)},
      {"transfinite + transfinite", tf + tf, undefined(0x1A)},
      {"vanished + vanished", vf + vn, undefined(0x1D)},
      {"vanished - vanished", vf - vf, undefined(0xE2)},
      {"transfinite - finite", tn - one, undefined(0xE3)},
      {"finite - transfinite", one - tn, undefined(0xE4)},
      {"transfinite - transfinite", tf - tn, undefined(0xE5)},
      {"vanished * transfinite", vf * tf, undefined(0x19)},
      {"transfinite * vanished", tf * vn, undefined(0xE6)},
      {"vanished / vanished", vf / vn, undefined(0x18)},
      {"transfinite / transfinite", tf / tn, undefined(0xE7)},
      {"finite / zero", one / Scalar::zero(), Scalar::infinity()},
      {"zero / zero", Scalar::zero() / Scalar::zero(), undefined(0x10)},
      {"zero * infinity", Scalar::zero() * Scalar::infinity(), undefined(0x10)},
      {"finite + vanished", one + vn, one},
      {"negative * transfinite", num(-3) * tf, tn},
      {"finite / vanished", num(-3) / vf, tn},
      {"finite / transfinite", num(3) / tn, vn},
      {"zero * transfinite", Scalar::zero() * tf, Scalar::zero()},
      {"and with escaped", one.bit_and(tf), undefined(0xE0)},
      {"undefined wins", undefined(0x02) + Scalar::infinity(), undefined(0x02)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": " << to_string(c.got);
}

TEST(Scalar, LeavingTheExponentRangeGivesSignedStates) {
  Scalar huge{kTop, 65535}, tiny{kTop, 1};
  EXPECT_EQ(huge * num(2), Scalar::transfinite(false));
  // A negative significand reaches -2, so -2 * 2^32767 is held with the largest exponent, whereas
  // +2^32768 is already transfinite.
  EXPECT_EQ(huge * num(-2), (Scalar{0, 65535}));  // -2^32768 still fits
  EXPECT_EQ(huge * num(-4), Scalar::transfinite(true));
  // 2^-32768 would need exponent 0, which is reserved for special states.
  EXPECT_EQ(tiny / num(2), Scalar::vanished(false));
  EXPECT_EQ(tiny * num(-0.5), Scalar::vanished(true));
  EXPECT_EQ(huge + huge, Scalar::transfinite(false));
  EXPECT_EQ(num(2).pow(num(40000)), Scalar::transfinite(false));
  // Goes through the reciprocal: 2^40000 is transfinite, and one divided by it is vanished with a
  // positive sign.
  EXPECT_EQ(num(2).pow(num(-40000)), Scalar::vanished(false));
  EXPECT_EQ(Scalar::from_double(std::numeric_limits<double>::infinity()).fraction, kTop >> 1);
  // 0x1F is an undefined code without a row of its own, so a NaN carries the general meaning.
  EXPECT_EQ(Scalar::from_double(std::nan("")), undefined(0x1F));
}

TEST(Scalar, AddsSubtractsMultipliesAndDivides) {
  struct Case {
    Scalar got;
    double want;
  };
  // Subtracting 2^-70 from 1 rounds back to 1, because the gap is finer than a 64-bit significand
  // can hold.
  const Case cases[] = {
      {num(1.5) + num(1.5), 3},       {num(1) - num(3), -2},
      {num(-1) + num(-1), -2},        {num(0x1p60) + num(1), 0x1p60 + 1},
      {num(1) - num(0x1p-70), 1},     {num(-1.5) * num(-4), 6},
      {num(7) / num(-2), -3.5},       {num(1) / num(3), 1.0 / 3},
      {num(-2) * num(0.5), -1},       {num(5) - num(5), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.to_double(), c.want) << to_string(c.got);
  // Repeats a row of the table as a Scalar, since a converted 0.0 does not show that the result is
  // the Zero state.
  EXPECT_EQ(num(5) - num(5), Scalar::zero());
  EXPECT_EQ(num(-3).neg(), num(3));
  EXPECT_EQ(num(-2).abs(), num(2));
  EXPECT_EQ(Scalar::vanished(true).neg(), Scalar::vanished(false));
}

TEST(Scalar, PowersAndIntegerTests) {
  // Whole exponents use repeated multiplication, so these results are compared exactly; the
  // fractional ones below go through logarithms and need a tolerance.
  EXPECT_EQ(num(12).pow(num(3)), num(1728));
  EXPECT_EQ(num(-2).pow(num(3)), num(-8));
  EXPECT_EQ(num(-2).pow(num(-2)), num(0.25));
  EXPECT_EQ(num(-2).pow(num(0.5)), undefined(0x0D));
  EXPECT_NEAR(num(2).pow(num(0.5)).to_double(), std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(num(10).pow(num(-2.5)).to_double(), std::pow(10.0, -2.5), 1e-17);
  // A zero exponent is decided before the zero base, so the result is 1.
  EXPECT_EQ(Scalar::zero().pow(num(0)), num(1));
  EXPECT_EQ(Scalar::zero().pow(num(-1)), Scalar::infinity());
  EXPECT_EQ(Scalar::transfinite(false).pow(num(2)), undefined(0x0E));
  EXPECT_EQ(Scalar::vanished(false).pow(num(2)), undefined(0x0F));
  EXPECT_EQ(num(2).pow(Scalar::vanished(true)), undefined(0xF0));
  EXPECT_EQ(num(2).pow(Scalar::transfinite(false)), undefined(0xF1));
  EXPECT_TRUE(num(-4).is_integer());
  EXPECT_FALSE(num(4.5).is_integer());
  // 2^80 exceeds 64 bits, so the integer test cannot rely on a conversion to a 64-bit type.
  EXPECT_TRUE(num(0x1p80).is_integer());
}

TEST(Scalar, BitwiseAndOfBinaryExpansions) {
  struct Case {
    double a, b, want;
  };
  // Negative numbers act as two's complement with endless leading ones: -1 keeps all of 6, and -4
  // (...100) with -3 (...101) gives -4. Fractions take part as well: 111.1 and 11.01 share 11,
  // which is 3.
  const Case cases[] = {
      {12, 10, 8},          {7.5, 3.25, 3},   {-1, 6, 6},  {-4, -3, -4},
      {0x1p80, -1, 0x1p80}, {0x1p80, 1, 0},   {5, 5, 5},   {1.5, 0.5, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(num(c.a).bit_and(num(c.b)).to_double(), c.want) << c.a << " & " << c.b;
  }
  // 011 and 100 share no bits, and the result must be the Zero state itself.
  EXPECT_EQ(num(3).bit_and(num(4)), Scalar::zero());
}

TEST(Scalar, ComparesWithUnorderedSpecials) {
  struct Case {
    Scalar a, b;
    ScalarOrder want;
  };
  // Vanished values lie between Zero and the finite values of their sign, and transfinite ones
  // beyond the finite range. Infinity has no sign, so it is unordered against 1, as is an
  // undefined value.
  const Case cases[] = {
      {num(1), num(2), ScalarOrder::Less},
      {num(-1), num(-2), ScalarOrder::Greater},
      {num(-1.5), num(-1.5), ScalarOrder::Equal},
      {num(-1e-300), Scalar::zero(), ScalarOrder::Less},
      {Scalar::vanished(false), Scalar::zero(), ScalarOrder::Greater},
      {Scalar::vanished(false), num(1e-300), ScalarOrder::Less},
      {Scalar::transfinite(true), num(-1e300), ScalarOrder::Less},
      {Scalar::infinity(), num(1), ScalarOrder::Unordered},
      {num(1), undefined(0x08), ScalarOrder::Unordered},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.compare(c.b), c.want) << to_string(c.a) << " vs " << to_string(c.b);
  }
}

}  // namespace
}  // namespace qorvat::numbers
