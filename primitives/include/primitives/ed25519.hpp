#pragma once
// Ed25519 (RFC 8032, pure) signatures, and the conversion of Ed25519 keys to X25519 keys.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace primitives {

inline constexpr std::size_t ed25519_seed_size = 32;
inline constexpr std::size_t ed25519_public_key_size = 32;
inline constexpr std::size_t ed25519_signature_size = 64;

using Ed25519PublicKey = std::array<std::uint8_t, ed25519_public_key_size>;
using Ed25519Signature = std::array<std::uint8_t, ed25519_signature_size>;

class Ed25519KeyPair {
 public:
  // The key pair of a 32-byte secret seed (RFC 8032's private key).
  static Ed25519KeyPair from_seed(std::span<const std::uint8_t, ed25519_seed_size> seed);
  // A key pair from a fresh random seed.
  static Ed25519KeyPair generate();

  std::span<const std::uint8_t, ed25519_seed_size> seed() const;
  const Ed25519PublicKey& public_key() const { return public_key_; }

  Ed25519Signature sign(base::ByteView message) const;

 private:
  Ed25519KeyPair() = default;
  base::Secret<64> secret_;  // seed followed by the public key, as libsodium keeps it
  Ed25519PublicKey public_key_{};
};

// RFC 8032 verification. False for keys or signatures of the wrong size, a public key that
// is not a canonical point of large order, a non-canonical S (S >= L) and a small-order R.
bool ed25519_verify(base::ByteView public_key, base::ByteView message,
                    base::ByteView signature);

// The X25519 (Montgomery) form of an Ed25519 public key; an error for an invalid point.
std::expected<std::array<std::uint8_t, 32>, std::string> ed25519_public_to_x25519(
    base::ByteView public_key);
// The X25519 secret key that belongs to the key pair's converted public key.
base::Secret<32> ed25519_secret_to_x25519(const Ed25519KeyPair& pair);

}  // namespace primitives
