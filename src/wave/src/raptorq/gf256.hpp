#pragma once
// Arithmetic in GF(256) over x^8 + x^4 + x^3 + x^2 + 1 (alpha = 2), and the
// operations on whole symbols the code is made of: add one symbol into
// another, add a multiple of one into another, scale one in place.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qorvat::wave::raptorq::gf256 {

struct Tables {
  std::array<std::uint8_t, 510> exp{};  // alpha^i for i < 510, so exp[log a + log b] needs no modulo
  std::array<std::uint8_t, 256> log{};  // log[0] is unused
};

const Tables& tables();

inline std::uint8_t mul(std::uint8_t a, std::uint8_t b) {
  if (a == 0 || b == 0) return 0;
  const Tables& t = tables();
  return t.exp[t.log[a] + t.log[b]];
}

inline std::uint8_t inverse(std::uint8_t a) {
  const Tables& t = tables();
  return t.exp[255 - t.log[a]];
}

// alpha^i.
inline std::uint8_t alpha_power(std::size_t i) { return tables().exp[i % 255]; }

// dst ^= src over n bytes.
void add_into(std::uint8_t* dst, const std::uint8_t* src, std::size_t n);
// dst ^= beta * src over n bytes.
void add_multiple_into(std::uint8_t* dst, const std::uint8_t* src, std::uint8_t beta, std::size_t n);
// dst ^= beta[0] * src[0] + ... + beta[3] * src[3] over n bytes, in one pass over dst.
void add_four_multiples_into(std::uint8_t* dst, const std::uint8_t* const src[4], const std::uint8_t beta[4],
                             std::size_t n);
// dst *= alpha over n bytes.
void times_alpha(std::uint8_t* dst, std::size_t n);
// dst *= beta over n bytes.
void scale(std::uint8_t* dst, std::uint8_t beta, std::size_t n);

}  // namespace qorvat::wave::raptorq::gf256
