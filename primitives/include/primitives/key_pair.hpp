#pragma once
// A secret key and its public key, as the C code of the post-quantum schemes
// makes them.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace primitives {

struct KeyPair {
  base::SecretBytes secret_key;
  base::Bytes public_key;
};

// A C key generator: public key first, then secret key; 0 on success.
using RawKeyPairFn = int (*)(std::uint8_t* public_key, std::uint8_t* secret_key);

// A fresh pair of the given sizes from `generate`. A generator that reports
// failure is a broken invariant (fatal, naming the algorithm `name`).
KeyPair generate_key_pair(std::string_view name, std::size_t public_key_size, std::size_t secret_key_size,
                          RawKeyPairFn generate);

}  // namespace primitives
