#pragma once
// NTRU-HRSS-701 (NIST round 3), our own implementation.
// Use through kem_keypair / kem_encapsulate / kem_decapsulate (primitives/kem.hpp).

#include <cstdint>

#include "primitives/kem.hpp"

namespace primitives {
namespace detail {

int ntruhrss701_keypair(std::uint8_t* pk, std::uint8_t* sk);
int ntruhrss701_encapsulate(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk);
int ntruhrss701_decapsulate(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk);

}  // namespace detail

inline constexpr Kem ntru_hrss_701{
    "NTRU-HRSS-701", 1138, 1450, 1138, 32,
    &detail::ntruhrss701_keypair,
    &detail::ntruhrss701_encapsulate,
    &detail::ntruhrss701_decapsulate,
};

}  // namespace primitives
