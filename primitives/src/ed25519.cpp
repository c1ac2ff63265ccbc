/*
 * Wraps libsodium's Ed25519: key pairs are derived from a 32-byte seed, used for detached
 * signatures, and converted to X25519 keys. Fresh pairs take the same path as restored ones,
 * because generation only draws a random seed and hands it to the derivation. Derivation,
 * verification and conversion initialise libsodium themselves, while signing leaves that to the
 * derivation of its pair.
 */
#include "primitives/ed25519.hpp"

#include <sodium.h>

#include <algorithm>

#include "base/fatal.hpp"
#include "primitives/random.hpp"
#include "sodium.hpp"

namespace primitives {

// libsodium takes these buffers as bare pointers, so a size that disagreed with its constants
// would mean access out of bounds; the mismatch stops the build instead.
static_assert(crypto_sign_ed25519_SEEDBYTES == ed25519_seed_size);
static_assert(crypto_sign_ed25519_PUBLICKEYBYTES == ed25519_public_key_size);
static_assert(crypto_sign_ed25519_BYTES == ed25519_signature_size);
static_assert(crypto_sign_ed25519_SECRETKEYBYTES == 64);

Ed25519KeyPair Ed25519KeyPair::from_seed(std::span<const std::uint8_t, ed25519_seed_size> seed) {
  detail::ensure_sodium();
  Ed25519KeyPair pair;
  crypto_sign_ed25519_seed_keypair(pair.public_key_.data(), pair.secret_.data(), seed.data());
  return pair;
}

Ed25519KeyPair Ed25519KeyPair::generate() {
  auto seed = random_secret<ed25519_seed_size>();
  return from_seed(seed.span());
}

std::span<const std::uint8_t, ed25519_seed_size> Ed25519KeyPair::seed() const {
  // libsodium's 64-byte secret key begins with the seed, so this prefix is enough to rebuild the
  // pair through from_seed.
  return secret_.span().first<ed25519_seed_size>();
}

Ed25519Signature Ed25519KeyPair::sign(base::ByteView message) const {
  Ed25519Signature sig;
  crypto_sign_ed25519_detached(sig.data(), nullptr, message.data(), message.size(),
                               secret_.data());
  return sig;
}

bool ed25519_verify(base::ByteView public_key, base::ByteView message,
                    base::ByteView signature) {
  // Both sizes are checked before the pointers are passed on without lengths. A wrong size gives
  // the same false as a bad signature.
  if (public_key.size() != ed25519_public_key_size) return false;
  if (signature.size() != ed25519_signature_size) return false;
  detail::ensure_sodium();
  // libsodium refuses S >= L, small-order R and A, and non-canonical A.
  return crypto_sign_ed25519_verify_detached(signature.data(), message.data(), message.size(),
                                             public_key.data()) == 0;
}

std::expected<std::array<std::uint8_t, 32>, std::string> ed25519_public_to_x25519(
    base::ByteView public_key) {
  if (public_key.size() != ed25519_public_key_size) {
    return std::unexpected("Ed25519: public key must be 32 bytes");
  }
  detail::ensure_sodium();
  std::array<std::uint8_t, 32> out;
  // Not every 32-byte string decodes to a usable curve point, so this can fail even after the size
  // check.
  if (crypto_sign_ed25519_pk_to_curve25519(out.data(), public_key.data()) != 0) {
    return std::unexpected("Ed25519: public key is not a valid point");
  }
  return out;
}

base::Secret<32> ed25519_secret_to_x25519(const Ed25519KeyPair& pair) {
  detail::ensure_sodium();
  // libsodium reads the seed from the 64-byte secret key (seed || public key).
  base::Secret<64> sk;
  std::copy(pair.seed().begin(), pair.seed().end(), sk.data());
  std::copy(pair.public_key().begin(), pair.public_key().end(), sk.data() + 32);
  base::Secret<32> out;
  crypto_sign_ed25519_sk_to_curve25519(out.data(), sk.data());
  return out;
}

}  // namespace primitives
