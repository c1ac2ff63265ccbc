#pragma once
// A seeded 64-bit stream (SplitMix64): the same seed gives the same draws.

#include <cstdint>

namespace qorvat::network::pt::testing {

inline std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace qorvat::network::pt::testing
