#pragma once
// The colour of a party: the same on every device for the same 32-byte id.

#include <array>
#include <cstdint>
#include <span>

#include "base/bytes.hpp"

namespace qorvat::ui {

// An opaque painter colour drawn from the id: up to 64 attempts each pick a
// point of the opponent plane from two hashes of the id; the first whose
// colour lies in gamut wins (grey after 64 misses).
std::uint32_t party_colour(std::span<const std::uint8_t, 32> id);

// The 32 bytes `party_colour` takes for a caller holding two ids (or 64 raw
// bytes as two halves): BLAKE3 of the first followed by the second.
std::array<std::uint8_t, 32> party_colour_key(base::ByteView first, base::ByteView second);

}  // namespace qorvat::ui
