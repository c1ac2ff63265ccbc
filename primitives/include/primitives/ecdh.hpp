#pragma once
// Elliptic-curve Diffie-Hellman on P-256, P-384, P-521 and secp256k1. Public keys are SEC1
// uncompressed points (0x04, X, Y, each coordinate big-endian at the field's length);
// secret keys are the scalar, big-endian at the field's length; the shared secret is the
// X coordinate of the shared point at the field's length.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace primitives {

enum class Curve { p256, p384, p521, secp256k1 };

// Bytes of a field element (and of a scalar, a secret key and a shared secret).
constexpr std::size_t curve_field_size(Curve c) {
  switch (c) {
    case Curve::p256: return 32;
    case Curve::p384: return 48;
    case Curve::p521: return 66;
    case Curve::secp256k1: return 32;
  }
  return 0;
}
constexpr std::size_t curve_public_key_size(Curve c) { return 1 + 2 * curve_field_size(c); }
std::string_view curve_name(Curve c);

struct EcKeyPair {
  base::SecretBytes secret_key;
  base::Bytes public_key;
};

// A scalar drawn uniformly from [1, n) with the operating system's random source.
EcKeyPair ec_generate(Curve c);

// The public key of a secret scalar; an error unless 1 <= scalar < n.
std::expected<base::Bytes, std::string> ec_public_key(Curve c, base::ByteView secret_key);

// The shared secret. Refuses a peer key that is not an uncompressed point of the curve
// (wrong size, compressed, off the curve) and an out-of-range scalar.
std::expected<base::SecretBytes, std::string> ecdh(Curve c, base::ByteView secret_key,
                                                   base::ByteView peer_public_key);

}  // namespace primitives
