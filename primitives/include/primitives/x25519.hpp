#pragma once
// X25519 (RFC 7748) key agreement. Secret keys are 32 raw bytes; clamping happens on use.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace primitives {

inline constexpr std::size_t x25519_key_size = 32;
using X25519PublicKey = std::array<std::uint8_t, x25519_key_size>;

// A fresh secret key: 32 bytes from the operating system's random source.
base::Secret<32> x25519_generate_secret();
X25519PublicKey x25519_public_key(std::span<const std::uint8_t, x25519_key_size> secret_key);
// The public keys of secrets laid end to end, 32 bytes each (a shorter tail is
// ignored): the values x25519_public_key gives, computed through the Edwards form
// (its precomputed base-point table) with one modular inversion for the whole batch.
std::vector<X25519PublicKey> x25519_public_keys(base::ByteView secret_keys);

// The shared secret with `peer_public` (32 bytes). Refuses a peer key of the wrong size and
// a low-order peer key (the all-zero result), which would let the peer fix the secret.
std::expected<base::Secret<32>, std::string> x25519(
    std::span<const std::uint8_t, x25519_key_size> secret_key, base::ByteView peer_public);

}  // namespace primitives
