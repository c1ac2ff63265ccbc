#pragma once
// NTRU LPRime 761 (ntrulpr761, NTRU Prime round 3), our own implementation.
// Use through kem_keypair / kem_encapsulate / kem_decapsulate (primitives/kem.hpp).
// Under an installed RandomSource, key generation draws its 761 sorting words as
// separate 4-byte draws, as the submission's reference code does (that fixes its
// known-answer stream); from the operating system it takes them in one draw.

#include <cstdint>

#include "primitives/kem.hpp"

namespace primitives {
namespace detail {

int ntrulpr761_keypair(std::uint8_t* pk, std::uint8_t* sk);
int ntrulpr761_encapsulate(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk);
int ntrulpr761_decapsulate(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk);

}  // namespace detail

inline constexpr Kem ntrulpr761{
    "NTRU LPRime 761", 1039, 1294, 1167, 32,
    &detail::ntrulpr761_keypair,
    &detail::ntrulpr761_encapsulate,
    &detail::ntrulpr761_decapsulate,
};

}  // namespace primitives
