#pragma once
// The signature schemes of a fleet's declarations and floor: their bits and
// their names.

#include <cstdint>
#include <string>

namespace qorvat::app::sync {

// Signature scheme bits of a declaration or the floor.
inline constexpr std::uint16_t kSchemeEd25519 = 1;
inline constexpr std::uint16_t kSchemeFalcon = 2;
inline constexpr std::uint16_t kSchemeSphincs = 4;
inline constexpr std::uint16_t kFullBasket = kSchemeEd25519 | kSchemeFalcon | kSchemeSphincs;

}  // namespace qorvat::app::sync

namespace qorvat::app {

// The names of the set scheme bits ("Ed25519", "Falcon", "SPHINCS+") joined by
// " · "; "none" for an empty set.
std::string scheme_badge(std::uint16_t schemes);

}  // namespace qorvat::app
