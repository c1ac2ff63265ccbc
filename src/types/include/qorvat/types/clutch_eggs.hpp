#pragma once
// The ceremony's eggs: one BLAKE3 digest per labelled item both devices agreed
// on (the two device keys, the two handle hashes, the friendship secret and both
// sides' public keys for the twelve key agreements), in a fixed order, so that
// the two devices build the same list byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types {

// One side's twelve public keys. The views must outlive the call that reads them.
struct ClutchPublicKeyViews {
  Id32 x25519{};
  base::ByteView p384, secp256k1, p256, p521;
  base::ByteView frodo976, frodo1344, ntru701, sntrup761, mlkem1024, mceliece460896, hqc256;
};

// Both sides' keys, as the caller ordered them: the lower party's keys are `low`.
struct ClutchKeyMaterial {
  ClutchPublicKeyViews low;
  ClutchPublicKeyViews high;
};

inline constexpr std::size_t kClutchEggCount = 29;
using ClutchEggs = std::array<Id32, kClutchEggCount>;

// The 13-byte tag before every egg's label and value.
inline constexpr std::array<std::uint8_t, 13> kClutchEggTag = {'c', 'l', 'u', 't', 'c', 'h', ' ', 'E',
                                                                'G', 'G', ' ', 'v', 0x05};

// Egg i is BLAKE3 of the tag, the label and the value of row i: the lower and the
// higher device key, the lower and the higher handle hash (each pair ordered here,
// bytewise, whatever the argument order), the friendship secret, then for X25519,
// P-384, secp256k1, P-256, P-521, FrodoKEM-976, FrodoKEM-1344, NTRU-HRSS-701,
// NTRU LPRime 761, ML-KEM-1024, Classic McEliece 460896 and HQC-256 the low and
// the high key of `material` as given.
ClutchEggs build_clutch_eggs(const Id32& device_a, const Id32& device_b, const Id32& handle_hash_a,
                             const Id32& handle_hash_b, std::span<const std::uint8_t, 32> friendship_secret,
                             const ClutchKeyMaterial& material);

}  // namespace qorvat::types
