#pragma once
// The stand-in picture of a party without an avatar: soft colour waves inside
// a disc, fully determined by a 64-bit seed.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.hpp"

namespace qorvat::ui {

// n × n RGB triples, row by row; black outside the disc; empty for n = 0.
base::Bytes seeded_noise_image(std::uint64_t seed, std::size_t n);

// The seed of a party's picture: the first 8 bytes of its 32-byte value, little-endian.
std::uint64_t noise_seed(std::span<const std::uint8_t, 32> value) noexcept;

}  // namespace qorvat::ui
