// Scalar logarithms and powers.

#include <cmath>

#include "qorvat/numbers/scalar.hpp"
#include "scalar_parts.hpp"

namespace qorvat::numbers {

using detail::decode;
using detail::make_scalar;
using detail::ScalarParts;
using detail::u128;

namespace {

using detail::is_transfinite;
using detail::is_vanished;
// The kind test must come first, because the special states reuse the fraction bits; Zero, for
// one, has a clear top bit without being negative.
bool is_negative_finite(const Scalar& s) {
  return s.kind() == ScalarKind::Finite && (s.fraction >> 63) == 0;
}

Scalar one() { return Scalar::from_u64(1); }

// floor() of a finite value whose magnitude is below 2^62.
std::int64_t floor_small(const Scalar& y) {
  ScalarParts p = decode(y);
  if (p.e < 0) return p.negative ? -1 : 0;
  std::uint64_t whole = p.m >> (63 - p.e);
  // Bits shifted out of whole are the fraction, and a negative value with any left moves one
  // further down: -2.5 has e = 1, whole = 2 and part set, giving -3.
  bool part = (p.m & ((std::uint64_t{1} << (63 - p.e)) - 1)) != 0;
  auto w = static_cast<std::int64_t>(whole);
  return p.negative ? -w - (part ? 1 : 0) : w;
}

// Low bit of an integral finite value.
bool is_odd(const Scalar& y) {
  ScalarParts p = decode(y);
  // Above e = 63 the lowest stored bit is worth at least 2, so the value is even; below 0 there is
  // no units bit to read.
  if (p.e > 63 || p.e < 0) return false;
  return (p.m >> (63 - p.e)) & 1;
}

Scalar exp2(const Scalar& y) {
  switch (y.kind()) {
    case ScalarKind::Zero:
    case ScalarKind::PositiveVanished:
    case ScalarKind::NegativeVanished: return one();
    case ScalarKind::PositiveTransfinite: return Scalar::transfinite(false);
    case ScalarKind::NegativeTransfinite: return Scalar::vanished(false);
    case ScalarKind::Infinity: return Scalar::undefined(UndefinedReason::IndeterminateSign);
    case ScalarKind::Undefined: return y;
    case ScalarKind::Finite: break;
  }
  // A result beyond 2^±131072 lies far outside the 16-bit exponent range, so these tests settle it
  // early and also keep y small enough for floor_small.
  static const Scalar limit = Scalar::from_u64(1u << 17);
  if (y.compare(limit) != ScalarOrder::Less) return Scalar::transfinite(false);
  if (y.compare(limit.neg()) != ScalarOrder::Greater) return Scalar::vanished(false);
  std::int64_t whole = floor_small(y);
  Scalar part = y.sub(Scalar::from_i64(whole));  // exact, in [0, 1)
  Scalar scaled = Scalar::from_long_double(std::exp2(part.to_long_double()));
  ScalarParts p = decode(scaled);
  // Adding whole to the exponent scales by 2^whole without rounding. For y = -2.5, whole is -3 and
  // part 0.5, so 1.414 becomes 0.1768. Keeping p.e in the sum covers a power that rounds up to 2.
  return make_scalar(false, p.m, p.e - 63 + whole);
}

// |base|^n for an integral n by squaring, so exact powers stay exact.
Scalar integer_power(Scalar base, std::uint64_t n) {
  Scalar result = one();
  while (n) {
    if (n & 1) result = result.mul(base);
    n >>= 1;
    // Skipped after the last bit, since that square would go unused. 12^3 takes two rounds: result
    // 12, base 144, then result 1728.
    if (n) base = base.mul(base);
  }
  return result;
}

// Needs a positive finite a and a finite non-zero b. Whole exponents up to 2^32 go through
// repeated multiplication; others use 2^(b * log2 a).
Scalar power_of_positive(const Scalar& a, const Scalar& b) {
  static const Scalar integer_limit = Scalar::from_u64(std::uint64_t{1} << 32);
  if (b.is_integer() && b.abs().compare(integer_limit) != ScalarOrder::Greater) {
    ScalarParts p = decode(b);
    auto n = static_cast<std::uint64_t>(p.m >> (63 - p.e));
    Scalar r = integer_power(a, n);
    // The reciprocal is taken last, so 2^-40000 first overflows to transfinite and then divides to
    // vanished.
    return p.negative ? one().div(r) : r;
  }
  return exp2(b.mul(a.log2()));
}

}  // namespace

// The exponent supplies the whole part of the logarithm and repeated squaring of the significand
// supplies 64 fraction bits. An undefined input comes back unchanged, keeping its reason.
Scalar log2_magnitude(std::uint64_t m, std::uint16_t exponent) {
  Scalar input{m, exponent};
  if (exponent == 0) {
    switch (input.kind()) {
      case ScalarKind::Zero:
      case ScalarKind::Infinity: return Scalar::infinity();
      case ScalarKind::PositiveTransfinite:
      case ScalarKind::NegativeTransfinite:
        return Scalar::undefined(UndefinedReason::LogTransfinite);
      case ScalarKind::PositiveVanished:
      case ScalarKind::NegativeVanished: return Scalar::undefined(UndefinedReason::LogNegligible);
      default: return input;
    }
  }
  if ((m >> 63) == 0) return Scalar::undefined(UndefinedReason::LogNegative);
  // Square the significand; a square of 2 or more gives a 1 bit and is halved.
  std::uint64_t bits = 0;
  std::uint64_t cur = m;
  for (int k = 63; k >= 0; --k) {
    // cur stands for a number in [1, 2) scaled by 2^63, and both shifts below restore that form.
    // For 3 it starts at 1.5: the square 2.25 gives a 1 bit and leaves 1.125, whose square 1.27
    // gives a 0 bit.
    u128 sq = u128{cur} * cur;
    if (sq >> 127) {
      bits |= std::uint64_t{1} << k;
      cur = static_cast<std::uint64_t>(sq >> 64);
    } else {
      cur = static_cast<std::uint64_t>(sq >> 63);
    }
  }
  Scalar whole = Scalar::from_i64(std::int64_t{exponent} - Scalar::kBias);
  return whole.add(make_scalar(false, bits, -64));
}

Scalar Scalar::log2() const { return log2_magnitude(fraction, exponent); }

Scalar Scalar::log(Scalar b) const {
  ScalarKind ka = kind(), kb = b.kind();
  // An undefined operand wins over the other checks, the value before the base, so the first
  // reason is carried on.
  if (ka == ScalarKind::Undefined) return *this;
  if (kb == ScalarKind::Undefined) return b;
  if (is_transfinite(ka)) return undefined(UndefinedReason::LogTransfinite);
  if (is_vanished(ka)) return undefined(UndefinedReason::LogNegligible);
  if (is_negative_finite(*this)) return undefined(UndefinedReason::LogNegative);
  if (is_transfinite(kb)) return undefined(UndefinedReason::LogTransfiniteBase);
  if (is_vanished(kb)) return undefined(UndefinedReason::LogNegligibleBase);
  if (is_negative_finite(b)) return undefined(UndefinedReason::LogNegativeBase);
  // log2 of one is zero, which would make the division below yield Infinity instead of a reason.
  if (b == one()) return undefined(UndefinedReason::LogBaseOne);
  return log2().div(b.log2());
}

Scalar Scalar::pow(Scalar b) const {
  ScalarKind ka = kind(), kb = b.kind();
  if (ka == ScalarKind::Undefined) return *this;
  if (kb == ScalarKind::Undefined) return b;
  if (is_transfinite(ka)) return undefined(UndefinedReason::TransfinitePower);
  if (is_vanished(ka)) return undefined(UndefinedReason::VanishedPower);
  if (is_vanished(kb)) return undefined(UndefinedReason::PowerVanishedExponent);
  if (is_transfinite(kb)) return undefined(UndefinedReason::PowerTransfiniteExponent);
  // Tested before the Infinity and Zero bases, so both give one for a zero exponent; transfinite
  // and vanished bases have already returned their reasons.
  if (kb == ScalarKind::Zero) return one();
  if (kb == ScalarKind::Infinity) return undefined(UndefinedReason::IndeterminateSign);
  bool positive_exponent = (b.fraction >> 63) != 0;
  if (ka == ScalarKind::Infinity) return positive_exponent ? infinity() : zero();
  if (ka == ScalarKind::Zero) return positive_exponent ? zero() : infinity();
  if (is_negative_finite(*this)) {
    if (!b.is_integer()) return undefined(UndefinedReason::NegativeIrrationalPower);
    // The power is taken of the magnitude and the sign put back for odd exponents: (-2)^3 gives 8,
    // then -8, while (-2)^-2 stays 0.25.
    Scalar r = power_of_positive(neg(), b);
    return is_odd(b) ? r.neg() : r;
  }
  return power_of_positive(*this, b);
}

}  // namespace qorvat::numbers
