/*
 * Does field arithmetic on whole buffers by table lookup, with XOR as addition. The exp and log
 * tables are built first, and the 256 x 256 product table is derived from them through mul. Both
 * are function-local statics, built once on first use, even when several threads arrive together.
 */
#include "raptorq/gf256.hpp"

#include <cstring>

namespace qorvat::wave::raptorq::gf256 {
namespace {

Tables make_tables() {
  Tables t;
  unsigned x = 1;
  for (std::size_t i = 0; i < 255; ++i) {
    t.exp[i] = static_cast<std::uint8_t>(x);
    // The second copy covers sums of two logarithms, which reach at most 254 + 254 = 508.
    t.exp[i + 255] = static_cast<std::uint8_t>(x);
    t.log[x] = static_cast<std::uint8_t>(i);
    x <<= 1;
    // Reduces once the shift leaves eight bits: 0x80 becomes 0x100, then 0x1D.
    if (x & 0x100) x ^= 0x11D;
  }
  return t;
}

// One 256-byte row per multiplier: a symbol is scaled by looking each byte up.
using ProductRows = std::array<std::array<std::uint8_t, 256>, 256>;

ProductRows make_products() {
  ProductRows rows{};
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) rows[a][b] = mul(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
  }
  return rows;
}

const ProductRows& products() {
  static const ProductRows rows = make_products();
  return rows;
}

}  // namespace

const Tables& tables() {
  static const Tables t = make_tables();
  return t;
}

void add_into(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::size_t i = 0;
  // Eight bytes at a time; the compiler widens this loop to the vector unit it targets.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    // memcpy allows symbols at unaligned addresses, and XOR gives the same bytes in either byte
    // order.
    std::memcpy(&a, dst + i, 8);
    std::memcpy(&b, src + i, 8);
    a ^= b;
    std::memcpy(dst + i, &a, 8);
  }
  for (; i < n; ++i) dst[i] ^= src[i];
}

void add_multiple_into(std::uint8_t* dst, const std::uint8_t* src, std::uint8_t beta, std::size_t n) {
  if (beta == 0) return;
  if (beta == 1) {
    add_into(dst, src, n);
    return;
  }
  const std::uint8_t* row = products()[beta].data();
  for (std::size_t i = 0; i < n; ++i) dst[i] ^= row[src[i]];
}

void add_four_multiples_into(std::uint8_t* dst, const std::uint8_t* const src[4], const std::uint8_t beta[4],
                             std::size_t n) {
  // No special cases are needed for small multipliers: row 0 is all zeros and row 1 maps each byte
  // to itself.
  const std::uint8_t* r0 = products()[beta[0]].data();
  const std::uint8_t* r1 = products()[beta[1]].data();
  const std::uint8_t* r2 = products()[beta[2]].data();
  const std::uint8_t* r3 = products()[beta[3]].data();
  const std::uint8_t* s0 = src[0];
  const std::uint8_t* s1 = src[1];
  const std::uint8_t* s2 = src[2];
  const std::uint8_t* s3 = src[3];
  for (std::size_t i = 0; i < n; ++i) dst[i] ^= r0[s0[i]] ^ r1[s1[i]] ^ r2[s2[i]] ^ r3[s3[i]];
}

void times_alpha(std::uint8_t* dst, std::size_t n) {
  std::size_t i = 0;
  // Eight bytes at a time: shift each left, and reduce those whose top bit fell out.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = 0;
    std::memcpy(&x, dst + i, 8);
    // Moves each byte's top bit down to its lowest bit, giving a 0 or 1 per byte. Multiplying by
    // 0x1D then puts the reduction only into flagged bytes, without spilling into a neighbour. The
    // 0x7F mask likewise stops top bits from shifting across. For the byte 0xC1 this gives 0x82 ^
    // 0x1D = 0x9F.
    const std::uint64_t carries = (x >> 7) & 0x0101010101010101ull;
    x = ((x & 0x7F7F7F7F7F7F7F7Full) << 1) ^ (carries * 0x1D);
    std::memcpy(dst + i, &x, 8);
  }
  for (; i < n; ++i) dst[i] = mul(dst[i], 2);
}

void scale(std::uint8_t* dst, std::uint8_t beta, std::size_t n) {
  if (beta == 1) return;
  // A beta of 0 selects the zero row and so clears the buffer.
  const std::uint8_t* row = products()[beta].data();
  for (std::size_t i = 0; i < n; ++i) dst[i] = row[dst[i]];
}

}  // namespace qorvat::wave::raptorq::gf256
