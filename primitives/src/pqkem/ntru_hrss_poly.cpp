// NTRU-HRSS-701 polynomial arithmetic: products, reductions and inverses.

#include <array>

#include "pqkem/ntru_hrss.hpp"

namespace primitives::pqkem::hrss {
namespace {

inline std::uint16_t mul16(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(a) * b);
}

// -1 (all bits) when both x and y are negative, else 0.
inline std::int16_t both_negative_mask(std::int16_t x, std::int16_t y) {
  return static_cast<std::int16_t>((x & y) >> 15);
}

}  // namespace

std::uint16_t mod3(std::uint16_t a) {
  const std::uint32_t quotient = (static_cast<std::uint32_t>(a) * 0xAAABu) >> 17;  // a / 3
  return static_cast<std::uint16_t>(a - 3 * quotient);
}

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

// Both inverses run the same constant-time extended gcd of (Phi_n, a) on
// reversed polynomials for a fixed number of steps, over GF(2) and GF(3).
void r2_inv(Poly& r, const Poly& a) {
  std::array<std::int16_t, n> f, g, v{}, w{};
  w[0] = 1;
  f.fill(1);
  for (std::size_t i = 0; i + 1 < n; ++i) g[n - 2 - i] = static_cast<std::int16_t>((a[i] ^ a[n - 1]) & 1);
  g[n - 1] = 0;

  std::int16_t delta = 1;
  for (std::size_t loop = 0; loop < 2 * (n - 1) - 1; ++loop) {
    for (std::size_t i = n - 1; i > 0; --i) v[i] = v[i - 1];
    v[0] = 0;

    const std::int16_t sign = static_cast<std::int16_t>(-(g[0] & f[0]));
    const std::int16_t swap = both_negative_mask(static_cast<std::int16_t>(-delta), static_cast<std::int16_t>(-g[0]));
    delta = static_cast<std::int16_t>(delta ^ (swap & (delta ^ -delta)));
    delta = static_cast<std::int16_t>(delta + 1);

    for (std::size_t i = 0; i < n; ++i) {
      std::int16_t t = static_cast<std::int16_t>(swap & (f[i] ^ g[i]));
      f[i] ^= t;
      g[i] ^= t;
      t = static_cast<std::int16_t>(swap & (v[i] ^ w[i]));
      v[i] ^= t;
      w[i] ^= t;
    }
    for (std::size_t i = 0; i < n; ++i) g[i] = static_cast<std::int16_t>(g[i] ^ (sign & f[i]));
    for (std::size_t i = 0; i < n; ++i) w[i] = static_cast<std::int16_t>(w[i] ^ (sign & v[i]));
    for (std::size_t i = 0; i + 1 < n; ++i) g[i] = g[i + 1];
    g[n - 1] = 0;
  }

  for (std::size_t i = 0; i + 1 < n; ++i) r[i] = static_cast<std::uint16_t>(v[n - 2 - i]);
  r[n - 1] = 0;
  base::wipe(f.data(), sizeof f);
  base::wipe(g.data(), sizeof g);
  base::wipe(v.data(), sizeof v);
  base::wipe(w.data(), sizeof w);
}

void s3_inv(Poly& r, const Poly& a) {
  std::array<std::uint16_t, n> f, g, v{}, w{};
  w[0] = 1;
  f.fill(1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    g[n - 2 - i] = mod3(static_cast<std::uint16_t>((a[i] & 3) + 2 * (a[n - 1] & 3)));
  }
  g[n - 1] = 0;

  std::int16_t delta = 1;
  for (std::size_t loop = 0; loop < 2 * (n - 1) - 1; ++loop) {
    for (std::size_t i = n - 1; i > 0; --i) v[i] = v[i - 1];
    v[0] = 0;

    const std::uint16_t sign = mod3(static_cast<std::uint16_t>(2 * g[0] * f[0]));  // -g0/f0
    const auto swap = static_cast<std::uint16_t>(
        both_negative_mask(static_cast<std::int16_t>(-delta), static_cast<std::int16_t>(-g[0])));
    delta = static_cast<std::int16_t>(delta ^ (static_cast<std::int16_t>(swap) & (delta ^ -delta)));
    delta = static_cast<std::int16_t>(delta + 1);

    for (std::size_t i = 0; i < n; ++i) {
      std::uint16_t t = swap & (f[i] ^ g[i]);
      f[i] ^= t;
      g[i] ^= t;
      t = swap & (v[i] ^ w[i]);
      v[i] ^= t;
      w[i] ^= t;
    }
    for (std::size_t i = 0; i < n; ++i) g[i] = mod3(static_cast<std::uint16_t>(g[i] + sign * f[i]));
    for (std::size_t i = 0; i < n; ++i) w[i] = mod3(static_cast<std::uint16_t>(w[i] + sign * v[i]));
    for (std::size_t i = 0; i + 1 < n; ++i) g[i] = g[i + 1];
    g[n - 1] = 0;
  }

  const std::uint16_t sign = f[0];  // +-1, its own inverse
  for (std::size_t i = 0; i + 1 < n; ++i) r[i] = mod3(static_cast<std::uint16_t>(sign * v[n - 2 - i]));
  r[n - 1] = 0;
  base::wipe(f.data(), sizeof f);
  base::wipe(g.data(), sizeof g);
  base::wipe(v.data(), sizeof v);
  base::wipe(w.data(), sizeof w);
}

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
