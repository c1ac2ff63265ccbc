#pragma once
// Sign-and-magnitude view of finite Scalars, shared by the arithmetic and the
// text form.

#include <cstdint>

#include "qorvat/numbers/scalar.hpp"

namespace qorvat::numbers::detail {

using u128 = unsigned __int128;
using i128 = __int128;

// |value| = m / 2^63 * 2^e with the top bit of m set.
struct ScalarParts {
  bool negative;
  std::uint64_t m;
  std::int64_t e;
};

ScalarParts decode(const Scalar& s);

inline bool is_vanished(ScalarKind k) {
  return k == ScalarKind::PositiveVanished || k == ScalarKind::NegativeVanished;
}
inline bool is_transfinite(ScalarKind k) {
  return k == ScalarKind::PositiveTransfinite || k == ScalarKind::NegativeTransfinite;
}

// Rounds mag * 2^lsb_exp to 64 bits (to nearest, ties to even; `sticky` says
// a non-zero remainder lies below the lowest bit) and encodes it, leaving the
// exponent range as vanished or transfinite. A zero magnitude gives zero.
Scalar make_scalar(bool negative, u128 mag, std::int64_t lsb_exp, bool sticky = false);

}  // namespace qorvat::numbers::detail
