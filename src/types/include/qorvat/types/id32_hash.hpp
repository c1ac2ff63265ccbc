#pragma once
// The hash of a 32-byte id for unordered containers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qorvat::types {

// Ids are hashes: their first word is already spread.
struct Id32Hash {
  std::size_t operator()(const std::array<std::uint8_t, 32>& id) const noexcept {
    std::size_t word = 0;
    std::memcpy(&word, id.data(), sizeof word);
    return word;
  }
};

}  // namespace qorvat::types
