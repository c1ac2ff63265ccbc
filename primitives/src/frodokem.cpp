/*
 * Adapts FrodoKEM-976 and FrodoKEM-1344 to raw functions that return an int status. Each one binds
 * a parameter set and forwards its pointers; the calls underneath return nothing, so the status is
 * always 0.
 */
#include "primitives/frodokem.hpp"

#include "pqkem/frodo.hpp"

namespace primitives::detail {
namespace {

using pqkem::frodo::Params;

// The raw functions get no lengths, so the descriptor must agree with what the parameters make
// them read and write. For frodo976 the public key is 16 + 2 * 976 * 8 = 15632 bytes.
constexpr bool sizes_match(const Kem& kem, const Params& p) {
  return kem.public_key_size == p.public_key_bytes() &&
         kem.secret_key_size == p.secret_key_bytes() &&
         kem.ciphertext_size == p.ciphertext_bytes() &&
         kem.shared_secret_size == p.shared_secret_bytes();
}
static_assert(sizes_match(frodokem_976_shake, pqkem::frodo::frodo976));
static_assert(sizes_match(frodokem_1344_shake, pqkem::frodo::frodo1344));

}  // namespace

int frodokem976_keypair(std::uint8_t* pk, std::uint8_t* sk) {
  pqkem::frodo::keypair(pqkem::frodo::frodo976, pk, sk);
  return 0;
}
int frodokem976_encapsulate(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk) {
  pqkem::frodo::encaps(pqkem::frodo::frodo976, ct, ss, pk);
  return 0;
}
// A ciphertext that fails re-encryption also returns 0, with a secret derived from the key's
// stored s.
int frodokem976_decapsulate(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk) {
  pqkem::frodo::decaps(pqkem::frodo::frodo976, ss, ct, sk);
  return 0;
}
int frodokem1344_keypair(std::uint8_t* pk, std::uint8_t* sk) {
  pqkem::frodo::keypair(pqkem::frodo::frodo1344, pk, sk);
  return 0;
}
int frodokem1344_encapsulate(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk) {
  pqkem::frodo::encaps(pqkem::frodo::frodo1344, ct, ss, pk);
  return 0;
}
int frodokem1344_decapsulate(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk) {
  pqkem::frodo::decaps(pqkem::frodo::frodo1344, ss, ct, sk);
  return 0;
}

}  // namespace primitives::detail
