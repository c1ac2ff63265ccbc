#pragma once
// FrodoKEM-976-SHAKE and FrodoKEM-1344-SHAKE in the salted form of the current
// standard draft (24- and 32-byte shared secrets), our own implementation.
// Use through kem_keypair / kem_encapsulate / kem_decapsulate (primitives/kem.hpp).

#include <cstdint>

#include "primitives/kem.hpp"

namespace primitives {
namespace detail {

int frodokem976_keypair(std::uint8_t* pk, std::uint8_t* sk);
int frodokem976_encapsulate(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk);
int frodokem976_decapsulate(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk);
int frodokem1344_keypair(std::uint8_t* pk, std::uint8_t* sk);
int frodokem1344_encapsulate(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk);
int frodokem1344_decapsulate(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk);

}  // namespace detail

inline constexpr Kem frodokem_976_shake{
    "FrodoKEM-976-SHAKE", 15632, 31296, 15792, 24,
    &detail::frodokem976_keypair,
    &detail::frodokem976_encapsulate,
    &detail::frodokem976_decapsulate,
};

inline constexpr Kem frodokem_1344_shake{
    "FrodoKEM-1344-SHAKE", 21520, 43088, 21696, 32,
    &detail::frodokem1344_keypair,
    &detail::frodokem1344_encapsulate,
    &detail::frodokem1344_decapsulate,
};

}  // namespace primitives
