#pragma once
// The post-quantum KEMs built from PQClean's "clean" implementations.

#include "primitives/detail/pqclean_api.hpp"
#include "primitives/kem.hpp"

namespace primitives {

namespace detail {
// FIPS 203's input checks for ML-KEM-1024: every 12-bit coefficient of the
// encapsulation key's vector is below q; the hash stored in a decapsulation key
// is SHA3-256 of the encapsulation key it holds.
bool ml_kem_1024_modulus_ok(const std::uint8_t* public_key);
bool ml_kem_1024_hash_ok(const std::uint8_t* secret_key);
}  // namespace detail

// ML-KEM-1024 (FIPS 203).
inline constexpr Kem ml_kem_1024{
    "ML-KEM-1024", 1568, 3168, 1568, 32,
    &PQCLEAN_MLKEM1024_CLEAN_crypto_kem_keypair,
    &PQCLEAN_MLKEM1024_CLEAN_crypto_kem_enc,
    &PQCLEAN_MLKEM1024_CLEAN_crypto_kem_dec,
    &detail::ml_kem_1024_modulus_ok, "modulus",
    &detail::ml_kem_1024_hash_ok, "hash",
};

inline constexpr Kem hqc_256{
    "HQC-256", 7245, 7317, 14421, 64,
    &PQCLEAN_HQC256_CLEAN_crypto_kem_keypair,
    &PQCLEAN_HQC256_CLEAN_crypto_kem_enc,
    &PQCLEAN_HQC256_CLEAN_crypto_kem_dec,
    nullptr, {}, nullptr, {},
    true,
};

// Classic McEliece 460896: a 524,160-byte public key; key generation takes long and
// needs about 1 MiB of stack.
inline constexpr Kem mceliece460896{
    "Classic McEliece 460896", 524160, 13608, 156, 32,
    &PQCLEAN_MCELIECE460896_CLEAN_crypto_kem_keypair,
    &PQCLEAN_MCELIECE460896_CLEAN_crypto_kem_enc,
    &PQCLEAN_MCELIECE460896_CLEAN_crypto_kem_dec,
};

}  // namespace primitives
