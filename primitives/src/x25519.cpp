#include "primitives/x25519.hpp"

#include <sodium.h>

#include "primitives/random.hpp"
#include "sodium.hpp"

namespace primitives {

static_assert(crypto_scalarmult_curve25519_BYTES == x25519_key_size);
static_assert(crypto_scalarmult_curve25519_SCALARBYTES == x25519_key_size);

base::Secret<32> x25519_generate_secret() { return random_secret<32>(); }

X25519PublicKey x25519_public_key(std::span<const std::uint8_t, x25519_key_size> secret_key) {
  detail::ensure_sodium();
  X25519PublicKey pk;
  crypto_scalarmult_curve25519_base(pk.data(), secret_key.data());
  return pk;
}

std::expected<base::Secret<32>, std::string> x25519(
    std::span<const std::uint8_t, x25519_key_size> secret_key, base::ByteView peer_public) {
  if (peer_public.size() != x25519_key_size) {
    return std::unexpected("X25519: public key must be 32 bytes");
  }
  detail::ensure_sodium();
  base::Secret<32> shared;
  if (crypto_scalarmult_curve25519(shared.data(), secret_key.data(), peer_public.data()) != 0) {
    return std::unexpected("X25519: low-order public key");
  }
  return shared;
}

}  // namespace primitives
