#pragma once
// NTRU LPRime 761 (ntrulpr761, NTRU Prime round 3): parameters and the
// building blocks of the KEM. Ring: Z_q[x]/(x^p - x - 1). Elements of Z_q are
// int16_t in [-(q-1)/2, (q-1)/2]; "small" ones are int8_t in {-1, 0, 1}.

#include <cstddef>
#include <cstdint>
#include <span>

namespace primitives::pqkem::lpr {

inline constexpr int p = 761;
inline constexpr int q = 4591;
inline constexpr int q12 = (q - 1) / 2;
inline constexpr int w = 250;
inline constexpr int tau0 = 2156;
inline constexpr int tau1 = 114;
inline constexpr int tau2 = 2007;
inline constexpr int tau3 = 287;
inline constexpr std::size_t inputs_bits = 256;  // I

inline constexpr std::size_t seed_bytes = 32;
inline constexpr std::size_t hash_bytes = 32;
inline constexpr std::size_t inputs_bytes = inputs_bits / 8;
inline constexpr std::size_t small_bytes = (p + 3) / 4;
inline constexpr std::size_t rounded_bytes = 1007;
inline constexpr std::size_t top_bytes = inputs_bits / 2;
inline constexpr std::size_t confirm_bytes = 32;

inline constexpr std::size_t public_key_bytes = seed_bytes + rounded_bytes;
inline constexpr std::size_t ciphertext_bytes = rounded_bytes + top_bytes + confirm_bytes;
inline constexpr std::size_t secret_key_bytes = small_bytes + public_key_bytes + inputs_bytes + hash_bytes;
inline constexpr std::size_t shared_secret_bytes = 32;

// x mod m and x div m for 0 < m < 2^14, in time independent of x.
void divmod_uint14(std::uint32_t& quotient, std::uint16_t& remainder, std::uint32_t x, std::uint16_t m);
std::uint16_t mod_uint14(std::int32_t x, std::uint16_t m);  // in [0, m)

// Sorts ascending with a fixed sequence of compare-exchanges.
void sort_uint32(std::span<std::uint32_t> values);

// The mixed-radix encoding of values R[i] < M[i] (all M[i] < 2^14).
// encode appends to `out` and returns the end; decode returns the bytes used.
std::uint8_t* encode(std::uint8_t* out, std::span<const std::uint16_t> r, std::span<const std::uint16_t> m);
std::size_t decode(std::span<std::uint16_t> r, const std::uint8_t* in, std::span<const std::uint16_t> m);

void keypair(std::uint8_t* pk, std::uint8_t* sk);
void encaps(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk);
void decaps(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk);

}  // namespace primitives::pqkem::lpr
