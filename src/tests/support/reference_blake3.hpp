#pragma once
// Expected values from the reference BLAKE3 library itself, not from the code
// under test: the plain hash and the key derivation of parts read one after
// another.

#include <blake3.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "base/bytes.hpp"

namespace qorvat::testing {

inline std::array<std::uint8_t, 32> reference_blake3(std::initializer_list<base::ByteView> parts) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  for (base::ByteView p : parts) blake3_hasher_update(&h, p.data(), p.size());
  std::array<std::uint8_t, 32> out;
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

inline std::array<std::uint8_t, 32> reference_derive_key(const char* context,
                                                        std::initializer_list<base::ByteView> parts) {
  blake3_hasher h;
  blake3_hasher_init_derive_key(&h, context);
  for (base::ByteView p : parts) blake3_hasher_update(&h, p.data(), p.size());
  std::array<std::uint8_t, 32> out;
  blake3_hasher_finalize(&h, out.data(), out.size());
  return out;
}

}  // namespace qorvat::testing
