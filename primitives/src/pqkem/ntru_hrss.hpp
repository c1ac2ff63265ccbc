#pragma once
// NTRU-HRSS-701: polynomials in Z[x]/(x^701 - 1) with the reductions, inverses,
// encodings and samplers the KEM uses. Coefficients are uint16_t; arithmetic
// modulo q = 2^13 lets them wrap modulo 2^16 and reduces only where it matters.
// Everything here runs in time independent of coefficient values.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/secret.hpp"

namespace primitives::pqkem::hrss {

inline constexpr std::size_t n = 701;
inline constexpr unsigned logq = 13;
inline constexpr std::uint16_t q = 1u << logq;
inline constexpr std::size_t pack_deg = n - 1;  // coefficients stored; the last is implied
inline constexpr std::size_t trinary_bytes = (pack_deg + 4) / 5;
inline constexpr std::size_t message_bytes = 2 * trinary_bytes;  // packed r || m
inline constexpr std::size_t public_key_bytes = (logq * pack_deg + 7) / 8;
inline constexpr std::size_t owcpa_secret_key_bytes = 2 * trinary_bytes + public_key_bytes;
inline constexpr std::size_t prf_key_bytes = 32;
inline constexpr std::size_t secret_key_bytes = owcpa_secret_key_bytes + prf_key_bytes;
inline constexpr std::size_t ciphertext_bytes = public_key_bytes;
inline constexpr std::size_t shared_secret_bytes = 32;
inline constexpr std::size_t sample_iid_bytes = n - 1;
inline constexpr std::size_t sample_fg_bytes = 2 * sample_iid_bytes;
inline constexpr std::size_t sample_rm_bytes = 2 * sample_iid_bytes;

struct Poly {
  std::array<std::uint16_t, n> c{};
  ~Poly() { base::wipe(c.data(), sizeof c); }
  std::uint16_t& operator[](std::size_t i) { return c[i]; }
  std::uint16_t operator[](std::size_t i) const { return c[i]; }
};

// a mod 3, by multiplication (exact for every 16-bit a).
inline std::uint16_t mod3(std::uint16_t a) {
  const std::uint32_t quotient = (static_cast<std::uint32_t>(a) * 0xAAABu) >> 17;
  return static_cast<std::uint16_t>(a - 3 * quotient);
}

// r = a * b mod (x^n - 1), coefficients modulo 2^16. r may alias a or b.
void rq_mul(Poly& r, const Poly& a, const Poly& b);
// r = a * b mod (q, Phi_n).
void sq_mul(Poly& r, const Poly& a, const Poly& b);
// r = a * b mod (3, Phi_n) for a, b with coefficients in {0, 1, 2}.
void s3_mul(Poly& r, const Poly& a, const Poly& b);

void mod_3_phi_n(Poly& r);
void mod_q_phi_n(Poly& r);
// {0, 1, 2} -> {0, 1, q - 1}.
void z3_to_zq(Poly& r);
// {0, 1, q - 1} (mod q) -> {0, 1, 2}.
void trinary_zq_to_z3(Poly& r);
// Reduces centred representatives mod q to canonical ones mod (3, Phi_n).
void rq_to_s3(Poly& r, const Poly& a);

// Inverses; a must be invertible in the respective ring.
void r2_inv(Poly& r, const Poly& a);  // mod (2, Phi_n)
void s3_inv(Poly& r, const Poly& a);  // mod (3, Phi_n)
void rq_inv(Poly& r, const Poly& a);  // mod (q, Phi_n), via r2_inv and Newton steps

// (x - 1) * (a / (x - 1) mod (3, Phi_n)), coefficients mod q. a in {0, 1, 2}.
void lift(Poly& r, const Poly& a);

void sq_tobytes(std::uint8_t* out, const Poly& a);    // public_key_bytes
void sq_frombytes(Poly& r, const std::uint8_t* in);
void rq_sum_zero_frombytes(Poly& r, const std::uint8_t* in);  // last coefficient from sum zero
void s3_tobytes(std::uint8_t* out, const Poly& a);    // trinary_bytes
void s3_frombytes(Poly& r, const std::uint8_t* in);

void sample_iid(Poly& r, const std::uint8_t* uniform);       // sample_iid_bytes
void sample_iid_plus(Poly& r, const std::uint8_t* uniform);  // with <x*r, r> >= 0

void keypair(std::uint8_t* pk, std::uint8_t* sk);
void encaps(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk);
void decaps(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk);

}  // namespace primitives::pqkem::hrss
