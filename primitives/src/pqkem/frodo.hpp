#pragma once
// FrodoKEM with SHAKE (the salted form): parameters and the building blocks
// shared by key generation, encapsulation and decapsulation.
// Arithmetic is modulo q = 2^16, so plain uint16_t wrap-around does the reduction.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "base/secret.hpp"

namespace primitives::pqkem::frodo {

inline constexpr std::size_t nbar = 8;
inline constexpr std::size_t seed_a_bytes = 16;

struct Params {
  std::size_t n;
  unsigned extracted_bits;    // B: bits carried per entry of the message matrix
  std::size_t sec_bytes;      // s, k, pkh, mu and the shared secret
  const std::uint16_t* cdf;   // error distribution table
  std::size_t cdf_size;

  constexpr std::size_t seed_se_bytes() const { return 2 * sec_bytes; }
  constexpr std::size_t salt_bytes() const { return 2 * sec_bytes; }
  constexpr std::size_t matrix_bytes() const { return 2 * n * nbar; }  // packed n x nbar matrix
  constexpr std::size_t public_key_bytes() const { return seed_a_bytes + matrix_bytes(); }
  constexpr std::size_t secret_key_bytes() const {
    return sec_bytes + public_key_bytes() + matrix_bytes() + sec_bytes;
  }
  constexpr std::size_t ciphertext_bytes() const { return matrix_bytes() + 2 * nbar * nbar + salt_bytes(); }
  constexpr std::size_t shared_secret_bytes() const { return sec_bytes; }
};

inline constexpr std::uint16_t cdf976[] = {5638,  15915, 23689, 28571, 31116, 32217,
                                           32613, 32731, 32760, 32766, 32767};
inline constexpr std::uint16_t cdf1344[] = {9142, 23462, 30338, 32361, 32725, 32765, 32767};

inline constexpr Params frodo976{976, 3, 24, cdf976, std::size(cdf976)};
inline constexpr Params frodo1344{1344, 4, 32, cdf1344, std::size(cdf1344)};

using Matrix = std::vector<std::uint16_t, base::WipingAllocator<std::uint16_t>>;

// Maps uniform 16-bit samples in place to the error distribution.
void sample(const Params& p, std::uint16_t* s, std::size_t count);

// out (n x nbar) = A * S + E, with S given transposed (nbar x n), E (n x nbar).
void mul_add_as_plus_e(const Params& p, std::uint16_t* out, const std::uint16_t* s_t,
                       const std::uint16_t* e, const std::uint8_t* seed_a);
// out (nbar x n) = S' * A + E', S' and E' nbar x n.
void mul_add_sa_plus_e(const Params& p, std::uint16_t* out, const std::uint16_t* s,
                       const std::uint16_t* e, const std::uint8_t* seed_a);
// out (nbar x nbar) = S' * B + E'', B n x nbar.
void mul_add_sb_plus_e(const Params& p, std::uint16_t* out, const std::uint16_t* b,
                       const std::uint16_t* s, const std::uint16_t* e);
// out (nbar x nbar) = B' * S, B' nbar x n, S given transposed (nbar x n).
void mul_bs(const Params& p, std::uint16_t* out, const std::uint16_t* bp, const std::uint16_t* s_t);

// Message bytes (nbar*nbar*B/8 of them) to and from the nbar x nbar matrix.
void key_encode(const Params& p, std::uint16_t* out, const std::uint8_t* in);
void key_decode(const Params& p, std::uint8_t* out, const std::uint16_t* in);

// 16-bit entries, big-endian.
void pack(std::uint8_t* out, const std::uint16_t* in, std::size_t count);
void unpack(std::uint16_t* out, const std::uint8_t* in, std::size_t count);

void keypair(const Params& p, std::uint8_t* pk, std::uint8_t* sk);
void encaps(const Params& p, std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk);
void decaps(const Params& p, std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk);

}  // namespace primitives::pqkem::frodo
