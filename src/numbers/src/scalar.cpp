// Scalar representation, conversions and the four basic operations.

#include "qorvat/numbers/scalar.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "scalar_parts.hpp"

namespace qorvat::numbers {

using detail::decode;
using detail::i128;
using detail::make_scalar;
using detail::ScalarParts;
using detail::u128;

namespace detail {

ScalarParts decode(const Scalar& s) {
  std::int64_t e = std::int64_t{s.exponent} - Scalar::kBias;
  if (s.fraction >> 63) return {false, s.fraction, e};
  // Negative: the fraction is the two's-complement significand without its
  // sign bit, so -2 * 2^e has fraction 0.
  if (s.fraction == 0) return {true, std::uint64_t{1} << 63, e + 1};
  return {true, 0 - s.fraction, e};
}

namespace {

int top_bit(u128 v) {
  auto hi = static_cast<std::uint64_t>(v >> 64);
  if (hi) return 127 - std::countl_zero(hi);
  return 63 - std::countl_zero(static_cast<std::uint64_t>(v));
}

Scalar encode(bool negative, std::uint64_t m, std::int64_t e) {
  std::uint64_t f = m;
  std::int64_t s = e + Scalar::kBias;
  if (negative) {
    if (m == std::uint64_t{1} << 63) {
      f = 0;
      s -= 1;
    } else {
      f = 0 - m;
    }
  }
  if (s > 0xFFFF) return Scalar::transfinite(negative);
  if (s < 1) return Scalar::vanished(negative);
  return {f, static_cast<std::uint16_t>(s)};
}

}  // namespace

Scalar make_scalar(bool negative, u128 mag, std::int64_t lsb_exp, bool sticky) {
  if (mag == 0) return Scalar::zero();
  int h = top_bit(mag);
  std::uint64_t m;
  if (h <= 63) {
    m = static_cast<std::uint64_t>(mag) << (63 - h);
  } else {
    int shift = h - 63;
    m = static_cast<std::uint64_t>(mag >> shift);
    u128 lost = mag & ((u128{1} << shift) - 1);
    u128 half = u128{1} << (shift - 1);
    bool up = lost > half || (lost == half && (sticky || (m & 1)));
    if (up && ++m == 0) {
      m = std::uint64_t{1} << 63;
      ++h;
    }
  }
  return encode(negative, m, lsb_exp + h);
}

}  // namespace detail

namespace {

bool negative_sign(const Scalar& s) {
  switch (s.kind()) {
    case ScalarKind::Finite: return (s.fraction >> 63) == 0;
    case ScalarKind::NegativeVanished:
    case ScalarKind::NegativeTransfinite: return true;
    default: return false;
  }
}

using detail::is_transfinite;
using detail::is_vanished;

Scalar add_finite(ScalarParts a, ScalarParts b) {
  if (a.e < b.e) std::swap(a, b);
  std::int64_t d = a.e - b.e;
  u128 big = u128{a.m} << 63;
  u128 small = u128{b.m} << 63;
  bool sticky = false;
  if (d >= 127) {
    small = 0;
    sticky = true;
  } else if (d > 0) {
    sticky = (small & ((u128{1} << d) - 1)) != 0;
    small >>= d;
  }
  std::int64_t lsb = a.e - 126;
  if (a.negative == b.negative) return make_scalar(a.negative, big + small, lsb, sticky);
  if (big == small && !sticky) return Scalar::zero();
  if (big > small) {
    // Subtracting a little more than `small`: borrow one and keep it sticky.
    return make_scalar(a.negative, big - small - (sticky ? 1 : 0), lsb, sticky);
  }
  return make_scalar(b.negative, small - big, lsb, false);
}

Scalar add_or_sub(const Scalar& a, const Scalar& b, bool subtract) {
  ScalarKind ka = a.kind(), kb = b.kind();
  if (ka == ScalarKind::Undefined) return a;
  if (kb == ScalarKind::Undefined) return b;
  if (ka == ScalarKind::Infinity && kb == ScalarKind::Infinity) {
    return Scalar::undefined(UndefinedReason::IndeterminateSign);
  }
  if (ka == ScalarKind::Infinity || kb == ScalarKind::Infinity) return Scalar::infinity();
  using R = UndefinedReason;
  if (is_transfinite(ka) && is_transfinite(kb)) {
    return Scalar::undefined(subtract ? R::TransfiniteSubTransfinite : R::TransfiniteAddTransfinite);
  }
  if (is_transfinite(ka)) {
    return Scalar::undefined(subtract ? R::TransfiniteSubFinite : R::TransfiniteAddFinite);
  }
  if (is_transfinite(kb)) {
    return Scalar::undefined(subtract ? R::FiniteSubTransfinite : R::FiniteAddTransfinite);
  }
  Scalar rhs = subtract ? b.neg() : b;
  if (ka == ScalarKind::Zero) return rhs;
  if (kb == ScalarKind::Zero) return a;
  if (is_vanished(ka) && is_vanished(kb)) {
    return Scalar::undefined(subtract ? R::VanishedSubVanished : R::VanishedAddVanished);
  }
  // A vanished value is negligible next to any finite one.
  if (is_vanished(ka)) return rhs;
  if (is_vanished(kb)) return a;
  return add_finite(decode(a), decode(rhs));
}

}  // namespace

ScalarKind Scalar::kind() const {
  if (exponent != 0) return ScalarKind::Finite;
  if (fraction == ~std::uint64_t{0}) return ScalarKind::Infinity;
  auto top8 = static_cast<std::uint8_t>(fraction >> 56);
  if (top8 == 0 || top8 == 0xFF) return ScalarKind::Zero;
  switch (fraction >> 61) {
    case 1: return ScalarKind::PositiveVanished;
    case 2:
    case 3: return ScalarKind::PositiveTransfinite;
    case 4:
    case 5: return ScalarKind::NegativeTransfinite;
    case 6: return ScalarKind::NegativeVanished;
    default: return ScalarKind::Undefined;
  }
}

Scalar Scalar::from_u64(std::uint64_t v) { return make_scalar(false, v, 0); }

Scalar Scalar::from_i64(std::int64_t v) {
  auto mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  return make_scalar(v < 0, mag, 0);
}

Scalar Scalar::from_double(double v) {
  auto bits = std::bit_cast<std::uint64_t>(v);
  bool negative = bits >> 63;
  auto biased = static_cast<std::int64_t>((bits >> 52) & 0x7FF);
  std::uint64_t mant = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    if (mant != 0) return undefined(UndefinedReason::NotANumber);
    return transfinite(negative);
  }
  if (biased == 0) return make_scalar(negative, mant, -1074);  // zero or subnormal
  return make_scalar(negative, mant | (std::uint64_t{1} << 52), biased - 1075);
}

Scalar Scalar::from_long_double(long double v) {
  if (std::isnan(v)) return undefined(UndefinedReason::NotANumber);
  if (std::isinf(v)) return transfinite(v < 0);
  if (v == 0) return zero();
  int exp = 0;
  long double fr = std::frexp(std::fabs(v), &exp);  // [0.5, 1)
  auto m = static_cast<std::uint64_t>(std::ldexp(fr, 64));
  return make_scalar(v < 0, m, std::int64_t{exp} - 64);
}

long double Scalar::to_long_double() const {
  switch (kind()) {
    case ScalarKind::Finite: {
      ScalarParts p = decode(*this);
      long double mag = std::ldexp(static_cast<long double>(p.m), static_cast<int>(p.e - 63));
      return p.negative ? -mag : mag;
    }
    case ScalarKind::Zero:
    case ScalarKind::PositiveVanished: return 0.0L;
    case ScalarKind::NegativeVanished: return -0.0L;
    case ScalarKind::Infinity:
    case ScalarKind::PositiveTransfinite: return std::numeric_limits<long double>::infinity();
    case ScalarKind::NegativeTransfinite: return -std::numeric_limits<long double>::infinity();
    case ScalarKind::Undefined: break;
  }
  return std::numeric_limits<long double>::quiet_NaN();
}

double Scalar::to_double() const { return static_cast<double>(to_long_double()); }

bool Scalar::is_integer() const {
  ScalarKind k = kind();
  if (k == ScalarKind::Zero) return true;
  if (k != ScalarKind::Finite) return false;
  ScalarParts p = decode(*this);
  if (p.e >= 63) return true;
  if (p.e < 0) return false;
  return (p.m & ((std::uint64_t{1} << (63 - p.e)) - 1)) == 0;
}

Scalar Scalar::neg() const {
  switch (kind()) {
    case ScalarKind::Finite: {
      ScalarParts p = decode(*this);
      return make_scalar(!p.negative, p.m, p.e - 63);
    }
    case ScalarKind::PositiveVanished: return vanished(true);
    case ScalarKind::NegativeVanished: return vanished(false);
    case ScalarKind::PositiveTransfinite: return transfinite(true);
    case ScalarKind::NegativeTransfinite: return transfinite(false);
    default: return *this;
  }
}

Scalar Scalar::abs() const { return negative_sign(*this) ? neg() : *this; }

Scalar Scalar::add(Scalar b) const { return add_or_sub(*this, b, false); }
Scalar Scalar::sub(Scalar b) const { return add_or_sub(*this, b, true); }

Scalar Scalar::mul(Scalar b) const {
  ScalarKind ka = kind(), kb = b.kind();
  if (ka == ScalarKind::Undefined) return *this;
  if (kb == ScalarKind::Undefined) return b;
  bool zero_a = ka == ScalarKind::Zero, zero_b = kb == ScalarKind::Zero;
  if (ka == ScalarKind::Infinity || kb == ScalarKind::Infinity) {
    if (zero_a || zero_b) return undefined(UndefinedReason::IndeterminateSign);
    return infinity();
  }
  if (zero_a || zero_b) return zero();
  if (is_vanished(ka) && is_transfinite(kb)) {
    return undefined(UndefinedReason::NegligibleMulTransfinite);
  }
  if (is_transfinite(ka) && is_vanished(kb)) {
    return undefined(UndefinedReason::TransfiniteMulNegligible);
  }
  bool negative = negative_sign(*this) != negative_sign(b);
  if (is_transfinite(ka) || is_transfinite(kb)) return transfinite(negative);
  if (is_vanished(ka) || is_vanished(kb)) return vanished(negative);
  ScalarParts pa = decode(*this), pb = decode(b);
  return make_scalar(negative, u128{pa.m} * pb.m, pa.e + pb.e - 126);
}

Scalar Scalar::div(Scalar b) const {
  ScalarKind ka = kind(), kb = b.kind();
  if (ka == ScalarKind::Undefined) return *this;
  if (kb == ScalarKind::Undefined) return b;
  if (kb == ScalarKind::Zero) {
    // Zero over zero has no value at all, not even a signless infinite one.
    if (ka == ScalarKind::Zero) return undefined(UndefinedReason::IndeterminateSign);
    return infinity();
  }
  if (ka == ScalarKind::Infinity) {
    if (kb == ScalarKind::Infinity) return undefined(UndefinedReason::IndeterminateSign);
    return infinity();
  }
  if (kb == ScalarKind::Infinity || ka == ScalarKind::Zero) return zero();
  if (is_vanished(ka) && is_vanished(kb)) {
    return undefined(UndefinedReason::NegligibleDivNegligible);
  }
  if (is_transfinite(ka) && is_transfinite(kb)) {
    return undefined(UndefinedReason::TransfiniteDivTransfinite);
  }
  bool negative = negative_sign(*this) != negative_sign(b);
  if (is_transfinite(ka) || is_vanished(kb)) return transfinite(negative);
  if (is_vanished(ka) || is_transfinite(kb)) return vanished(negative);
  ScalarParts pa = decode(*this), pb = decode(b);
  u128 num = u128{pa.m} << 64;
  u128 q = num / pb.m;
  bool sticky = num % pb.m != 0;
  return make_scalar(negative, q, pa.e - pb.e - 64, sticky);
}

Scalar Scalar::bit_and(Scalar b) const {
  ScalarKind ka = kind(), kb = b.kind();
  if (ka == ScalarKind::Undefined) return *this;
  if (kb == ScalarKind::Undefined) return b;
  if (ka == ScalarKind::Zero || kb == ScalarKind::Zero) return zero();
  if (ka != ScalarKind::Finite || kb != ScalarKind::Finite) {
    return undefined(UndefinedReason::AndEscaped);
  }
  // Each value is S * 2^E with S the 65-bit two's-complement significand.
  auto significand = [](const Scalar& s) {
    i128 v = s.fraction;
    if ((s.fraction >> 63) == 0) v -= i128{1} << 64;
    return v;
  };
  i128 sa = significand(*this), sb = significand(b);
  std::int64_t ea = std::int64_t{exponent} - kBias - 63;
  std::int64_t eb = std::int64_t{b.exponent} - kBias - 63;
  Scalar va = *this, vb = b;
  if (ea < eb) {
    std::swap(sa, sb);
    std::swap(ea, eb);
    std::swap(va, vb);
  }
  // Above its top bit the lower-placed value repeats its sign bit.
  if (ea - eb >= 64) return sb < 0 ? va : zero();
  i128 r = static_cast<i128>(static_cast<u128>(sa) << (ea - eb)) & sb;
  if (r == 0) return zero();
  bool negative = r < 0;
  u128 mag = negative ? u128{0} - static_cast<u128>(r) : static_cast<u128>(r);
  return make_scalar(negative, mag, eb);
}

ScalarOrder Scalar::compare(Scalar b) const {
  ScalarKind ka = kind(), kb = b.kind();
  auto unordered = [](ScalarKind k) {
    return k == ScalarKind::Undefined || k == ScalarKind::Infinity;
  };
  if (unordered(ka) || unordered(kb)) return ScalarOrder::Unordered;
  auto rank = [](const Scalar& s, ScalarKind k) {
    switch (k) {
      case ScalarKind::NegativeTransfinite: return -3;
      case ScalarKind::NegativeVanished: return -1;
      case ScalarKind::Zero: return 0;
      case ScalarKind::PositiveVanished: return 1;
      case ScalarKind::PositiveTransfinite: return 3;
      default: return negative_sign(s) ? -2 : 2;
    }
  };
  int ra = rank(*this, ka), rb = rank(b, kb);
  auto order = [](auto x, auto y) {
    return x < y ? ScalarOrder::Less : x > y ? ScalarOrder::Greater : ScalarOrder::Equal;
  };
  if (ra != rb || (ra != 2 && ra != -2)) return order(ra, rb);
  ScalarParts pa = decode(*this), pb = decode(b);
  ScalarOrder mag = pa.e != pb.e ? order(pa.e, pb.e) : order(pa.m, pb.m);
  if (ra > 0 || mag == ScalarOrder::Equal) return mag;
  return mag == ScalarOrder::Less ? ScalarOrder::Greater : ScalarOrder::Less;
}

}  // namespace qorvat::numbers
