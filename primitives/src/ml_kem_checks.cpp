// The input checks of ML-KEM-1024 that PQClean leaves to its caller.

#include <cstddef>
#include <cstdint>

#include "pqkem/hash.hpp"
#include "primitives/pq_kems.hpp"

namespace primitives::detail {
namespace {

constexpr std::size_t kPolys = 4;                      // k
constexpr std::size_t kVectorBytes = 384 * kPolys;     // the 12-bit packed vector
constexpr std::size_t kPublicKeyBytes = kVectorBytes + 32;
constexpr std::uint16_t kQ = 3329;

}  // namespace

bool ml_kem_1024_modulus_ok(const std::uint8_t* public_key) {
  // Three bytes hold two coefficients, low bits first.
  std::uint16_t over = 0;
  for (std::size_t i = 0; i < kVectorBytes; i += 3) {
    const std::uint16_t a = static_cast<std::uint16_t>(public_key[i] | ((public_key[i + 1] & 0x0F) << 8));
    const std::uint16_t b = static_cast<std::uint16_t>((public_key[i + 1] >> 4) | (public_key[i + 2] << 4));
    over |= static_cast<std::uint16_t>(a >= kQ) | static_cast<std::uint16_t>(b >= kQ);
  }
  return over == 0;
}

bool ml_kem_1024_hash_ok(const std::uint8_t* secret_key) {
  // The decapsulation key: its own vector, the encapsulation key, H(ek), z.
  const std::uint8_t* ek = secret_key + kVectorBytes;
  const std::uint8_t* stored = ek + kPublicKeyBytes;
  std::uint8_t hash[32];
  pqkem::sha3_256(hash, ek, kPublicKeyBytes);
  std::uint8_t diff = 0;
  for (std::size_t i = 0; i < sizeof hash; ++i) diff |= static_cast<std::uint8_t>(hash[i] ^ stored[i]);
  return diff == 0;
}

}  // namespace primitives::detail
