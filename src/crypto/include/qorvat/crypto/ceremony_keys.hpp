#pragma once
// A ceremony's ephemeral secret keys, and their wiping once the friendship no
// longer needs them. Which key sits in which buffer is the ceremony's to say;
// wiping treats them alike.

#include <array>
#include <cstdint>
#include <vector>

#include "base/secret.hpp"
#include "base/wipe_whole.hpp"

namespace qorvat::crypto {

using SecretWords = std::vector<std::uint64_t, base::WipingAllocator<std::uint64_t>>;

struct EphemeralKeySet {
  std::array<base::SecretBytes, 9> byte_keys;
  SecretWords word_key;
  base::Secret<32> x25519_secret;
};

// Zeroes every buffer, empties it and zeroes its whole capacity, then zeroes
// the 32-byte secret.
void zeroize_key_material(EphemeralKeySet& keys) noexcept;

}  // namespace qorvat::crypto
