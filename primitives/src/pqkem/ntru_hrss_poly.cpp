// NTRU-HRSS-701 polynomial arithmetic: products, reductions and inverses.

#include <array>

#include "pqkem/ntru_hrss.hpp"

namespace primitives::pqkem::hrss {
namespace {

inline std::uint16_t mul16(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(a) * b);
}

}  // namespace

void rq_mul(Poly& r, const Poly& a, const Poly& b) {
  std::array<std::uint16_t, 2 * n - 1> acc{};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t ai = a[i];
    std::uint16_t* row = acc.data() + i;
    for (std::size_t j = 0; j < n; ++j) row[j] = static_cast<std::uint16_t>(row[j] + mul16(ai, b[j]));
  }
  for (std::size_t k = 0; k + 1 < n; ++k) r[k] = static_cast<std::uint16_t>(acc[k] + acc[k + n]);
  r[n - 1] = acc[n - 1];
  base::wipe(acc.data(), sizeof acc);
}

void mod_3_phi_n(Poly& r) {
  const std::uint16_t last = r[n - 1];
  for (std::size_t i = 0; i < n; ++i) r[i] = mod3(static_cast<std::uint16_t>(r[i] + 2 * last));
}

void mod_q_phi_n(Poly& r) {
  const std::uint16_t last = r[n - 1];
  for (std::size_t i = 0; i < n; ++i) r[i] = static_cast<std::uint16_t>(r[i] - last);
}

void sq_mul(Poly& r, const Poly& a, const Poly& b) {
  rq_mul(r, a, b);
  mod_q_phi_n(r);
}

void s3_mul(Poly& r, const Poly& a, const Poly& b) {
  rq_mul(r, a, b);
  mod_3_phi_n(r);
}

void z3_to_zq(Poly& r) {
  for (auto& c : r.c) c = static_cast<std::uint16_t>(c | ((0u - (c >> 1)) & (q - 1)));
}

void trinary_zq_to_z3(Poly& r) {
  for (auto& c : r.c) {
    c = c & (q - 1);
    c = static_cast<std::uint16_t>(3 & (c ^ (c >> (logq - 1))));
  }
}

void rq_to_s3(Poly& r, const Poly& a) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t c = a[i] & (q - 1);
    // Representatives >= q/2 stand for c - q; -q = 1 (mod 3) since q = 2^13.
    const std::uint16_t upper = c >> (logq - 1);
    r[i] = static_cast<std::uint16_t>(c + upper);
  }
  mod_3_phi_n(r);
}

namespace {

// The constant-time extended gcd of (Phi_n, a) on reversed polynomials, run for
// a fixed 2(n-1)-1 steps, over GF(2) or GF(3) (Field supplies the arithmetic).
// Coefficients are bytes. Each step shifts v right and g left by one place; the
// shifts move the views' start in a larger zeroed buffer instead of the data,
// so every step is a few straight passes over n bytes.
template <class Field>
void gcd_inverse(Poly& r, const Poly& a) {
  constexpr std::size_t steps = 2 * (n - 1) - 1;
  std::array<std::uint8_t, n> f, w{};
  std::array<std::uint8_t, n + steps + 1> g_buf{};
  std::array<std::uint8_t, steps + n + 1> v_buf{};
  f.fill(1);
  w[0] = 1;
  for (std::size_t i = 0; i + 1 < n; ++i) g_buf[n - 2 - i] = Field::reduce_phi(a[i], a[n - 1]);

  std::uint8_t* g = g_buf.data();
  std::uint8_t* v = v_buf.data() + steps + 1;
  std::int16_t delta = 1;
  for (std::size_t step = 0; step < steps; ++step) {
    --v;  // v <- x * v

    const std::uint8_t g0 = g[0], f0 = f[0];
    // swap when delta > 0 and g0 != 0
    const auto swap = static_cast<std::uint8_t>(
        ((static_cast<std::int16_t>(-delta) & static_cast<std::int16_t>(-static_cast<std::int16_t>(g0))) >> 15));
    delta = static_cast<std::int16_t>(delta ^ (static_cast<std::int16_t>(static_cast<std::int8_t>(swap)) & (delta ^ -delta)));
    delta = static_cast<std::int16_t>(delta + 1);
    const typename Field::Scalar sign = Field::eliminator(g0, f0);

    for (std::size_t i = 0; i < n; ++i) {
      std::uint8_t t = swap & (f[i] ^ g[i]);
      f[i] ^= t;
      g[i] ^= t;
      t = swap & (v[i] ^ w[i]);
      v[i] ^= t;
      w[i] ^= t;
    }
    for (std::size_t i = 0; i < n; ++i) g[i] = Field::add_scaled(g[i], sign, f[i]);
    for (std::size_t i = 0; i < n; ++i) w[i] = Field::add_scaled(w[i], sign, v[i]);
    ++g;  // g <- g / x (its constant term is now zero)
  }

  const typename Field::Scalar unit = Field::inverse_unit(f[0]);
  for (std::size_t i = 0; i + 1 < n; ++i) r[i] = Field::scale(unit, v[n - 2 - i]);
  r[n - 1] = 0;
  base::wipe(f.data(), f.size());
  base::wipe(w.data(), w.size());
  base::wipe(g_buf.data(), g_buf.size());
  base::wipe(v_buf.data(), v_buf.size());
}

struct Gf2 {
  using Scalar = std::uint8_t;  // 0 or 0xFF
  static std::uint8_t reduce_phi(std::uint16_t c, std::uint16_t last) {
    return static_cast<std::uint8_t>((c ^ last) & 1);
  }
  static Scalar eliminator(std::uint8_t g0, std::uint8_t f0) {
    return static_cast<std::uint8_t>(0u - (g0 & f0));
  }
  static std::uint8_t add_scaled(std::uint8_t x, Scalar s, std::uint8_t y) {
    return static_cast<std::uint8_t>(x ^ (s & y));
  }
  static Scalar inverse_unit(std::uint8_t) { return 0xFF; }
  static std::uint16_t scale(Scalar s, std::uint8_t x) { return s & x; }
};

struct Gf3 {
  // A multiplier in {0, 1, 2} as two masks: (bit 0 set, bit 1 set).
  struct Scalar {
    std::uint8_t one, two;
  };
  // x mod 3 for x <= 8, branch-free on bytes.
  static std::uint8_t reduce_small(std::uint8_t x) {
    for (int k = 0; k < 2; ++k) {
      const auto at_least_3 = static_cast<std::uint8_t>(0u - static_cast<unsigned>(x >= 3));
      x = static_cast<std::uint8_t>(x - (at_least_3 & 3));
    }
    return x;
  }
  static Scalar make(std::uint8_t s) {
    return {static_cast<std::uint8_t>(0u - (s & 1)), static_cast<std::uint8_t>(0u - (s >> 1))};
  }
  static std::uint8_t reduce_phi(std::uint16_t c, std::uint16_t last) {
    return static_cast<std::uint8_t>(mod3(static_cast<std::uint16_t>((c & 3) + 2 * (last & 3))));
  }
  // The multiplier that clears g's constant term: -g0 / f0 = -g0 * f0 (f0 = +-1).
  static Scalar eliminator(std::uint8_t g0, std::uint8_t f0) {
    return make(reduce_small(static_cast<std::uint8_t>(reduce_small(static_cast<std::uint8_t>(2 * g0)) * f0)));
  }
  static std::uint8_t add_scaled(std::uint8_t x, Scalar s, std::uint8_t y) {
    const auto product = static_cast<std::uint8_t>((s.one & y) + (s.two & (y + y)));
    return reduce_small(static_cast<std::uint8_t>(x + product));
  }
  static Scalar inverse_unit(std::uint8_t f0) { return make(f0); }
  static std::uint16_t scale(Scalar s, std::uint8_t x) { return add_scaled(0, s, x); }
};

}  // namespace

void r2_inv(Poly& r, const Poly& a) { gcd_inverse<Gf2>(r, a); }
void s3_inv(Poly& r, const Poly& a) { gcd_inverse<Gf3>(r, a); }

void rq_inv(Poly& r, const Poly& a) {
  Poly ai;
  r2_inv(ai, a);
  // Four Newton steps r <- r * (2 - a * r) lift the inverse from mod 2 to mod 2^16.
  Poly minus_a, c, s;
  for (std::size_t i = 0; i < n; ++i) minus_a[i] = static_cast<std::uint16_t>(0u - a[i]);
  r = ai;
  for (int step = 0; step < 4; ++step) {
    rq_mul(c, r, minus_a);
    c[0] = static_cast<std::uint16_t>(c[0] + 2);
    rq_mul(s, c, r);
    r = s;
  }
}

void lift(Poly& r, const Poly& a) {
  // b = a / (x - 1) mod (3, Phi_n). Modulo x^n - 1, 1/(x - 1) acts as
  // c = (1/n) * sum (i + 1) x^i = 2 * sum (i + 1) x^i (mod 3, n = 2 mod 3), so
  // b_0 = sum_j a_j c_{-j} = 2 a_0 + sum_{j>=1} j a_j and b_k = b_{k-1} + 2 S + 2 a_k
  // with S = sum a_j; reducing modulo Phi_n subtracts b_{n-1} everywhere.
  static_assert(n % 3 == 2);
  Poly b;
  std::uint32_t sum = 0, first = 2u * a[0];
  for (std::size_t j = 0; j < n; ++j) sum += a[j];
  for (std::size_t j = 1; j < n; ++j) first += static_cast<std::uint32_t>(j % 3) * a[j];
  b[0] = mod3(static_cast<std::uint16_t>(first));  // first < 2^13
  const std::uint16_t step_base = mod3(static_cast<std::uint16_t>(2 * mod3(static_cast<std::uint16_t>(sum))));
  for (std::size_t k = 1; k < n; ++k) {
    b[k] = mod3(static_cast<std::uint16_t>(b[k - 1] + step_base + 2 * a[k]));
  }
  mod_3_phi_n(b);
  z3_to_zq(b);
  r[0] = static_cast<std::uint16_t>(0u - b[0]);
  for (std::size_t i = 0; i + 1 < n; ++i) r[i + 1] = static_cast<std::uint16_t>(b[i] - b[i + 1]);
}

}  // namespace primitives::pqkem::hrss
