#pragma once
// Distinct 32-byte ids for the benchmarks' many records: a kind byte, then the
// record's number in two bytes.

#include <cstdint>

#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::bench {

inline types::Id32 id_of(std::uint32_t i, std::uint8_t kind) {
  types::Id32 id{};
  id[0] = kind;
  id[1] = static_cast<std::uint8_t>(i);
  id[2] = static_cast<std::uint8_t>(i >> 8);
  return id;
}

}  // namespace qorvat::bench
