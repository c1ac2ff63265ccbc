#pragma once
// Shared by the ceremony key tests: a deterministic random stream and digests.

#include <array>
#include <cstdint>
#include <string>

#include "base/encoding.hpp"
#include "primitives/blake3.hpp"
#include "primitives/chacha12.hpp"

namespace qorvat::crypto::clutch::testing {

// A stream whose key is `seed` repeated.
inline primitives::ChaCha12Stream seeded_stream(std::uint8_t seed) {
  std::array<std::uint8_t, 32> key{};
  key.fill(seed);
  return primitives::ChaCha12Stream(key);
}

// Hex BLAKE3 of byte strings, each preceded by its length (8 bytes).
class Digest {
 public:
  template <class Bytes>
  Digest& add(const Bytes& bytes) {
    std::array<std::uint8_t, 8> len{};
    for (std::size_t i = 0; i < 8; ++i) len[i] = static_cast<std::uint8_t>(std::uint64_t{bytes.size()} >> (8 * i));
    h_.update(len).update(base::ByteView(bytes.data(), bytes.size()));
    return *this;
  }
  std::string hex() const { return base::to_hex(h_.finalize()); }

 private:
  primitives::Blake3 h_;
};

}  // namespace qorvat::crypto::clutch::testing
