#pragma once
// The post-quantum signature schemes built from PQClean's "clean" implementations.

#include "primitives/detail/pqclean_api.hpp"
#include "primitives/signature.hpp"

namespace primitives {

// Falcon-512 with fixed-size (padded) 666-byte signatures. The secret key is PQClean's
// encoding: header 0x59, f and g at 6 bits, F at 8 bits (1281 bytes).
inline constexpr SignatureScheme falcon_padded_512{
    "Falcon-padded-512", 897, 1281, 666,
    &PQCLEAN_FALCONPADDED512_CLEAN_crypto_sign_keypair,
    &PQCLEAN_FALCONPADDED512_CLEAN_crypto_sign_signature,
    &PQCLEAN_FALCONPADDED512_CLEAN_crypto_sign_verify,
};

}  // namespace primitives
