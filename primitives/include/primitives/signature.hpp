#pragma once
// Signature schemes behind one description: each is a constexpr `SignatureScheme`
// (name, sizes, raw entry points) and the functions below work for all of them. Key
// generation and signing draw randomness through draw_random(), so a ScopedRandomSource
// makes them deterministic.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "primitives/key_pair.hpp"

namespace primitives {

struct SignatureScheme {
  std::string_view name;
  std::size_t public_key_size;
  std::size_t secret_key_size;
  std::size_t signature_size;  // the largest signature the scheme writes
  // Raw entry points (PQClean's detached API); they return 0 on success.
  int (*raw_keypair)(std::uint8_t* public_key, std::uint8_t* secret_key);
  int (*raw_sign)(std::uint8_t* signature, std::size_t* signature_size,
                  const std::uint8_t* message, std::size_t message_size,
                  const std::uint8_t* secret_key);
  int (*raw_verify)(const std::uint8_t* signature, std::size_t signature_size,
                    const std::uint8_t* message, std::size_t message_size,
                    const std::uint8_t* public_key);
};

using SignatureKeyPair = KeyPair;

// A fresh key pair. A generator that reports failure is a broken invariant.
SignatureKeyPair signature_keypair(const SignatureScheme& scheme);

std::expected<base::Bytes, std::string> sign(const SignatureScheme& scheme,
                                             base::ByteView message,
                                             base::ByteView secret_key);

// False for a key of the wrong size, a bad signature or a malformed one.
bool verify(const SignatureScheme& scheme, base::ByteView message, base::ByteView signature,
            base::ByteView public_key);

}  // namespace primitives
