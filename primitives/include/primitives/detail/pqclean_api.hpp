/*
 * Gives C linkage to the key generation, encapsulation, decapsulation, signing and verification
 * functions whose addresses fill the Kem and SignatureScheme constants. The KEM calls carry no
 * lengths, so callers must supply buffers of exactly the sizes in those constants. Each returns 0
 * on success.
 */
#pragma once
// Entry points of the PQClean implementations we build (their api.h files share one
// name, so they are declared here instead of included).

#include <cstddef>
#include <cstdint>

extern "C" {

int PQCLEAN_MLKEM1024_CLEAN_crypto_kem_keypair(std::uint8_t* pk, std::uint8_t* sk);
int PQCLEAN_MLKEM1024_CLEAN_crypto_kem_enc(std::uint8_t* ct, std::uint8_t* ss,
                                           const std::uint8_t* pk);
// The output ss comes first here but second in encapsulation; all are byte pointers, so the
// compiler would not notice a swap.
int PQCLEAN_MLKEM1024_CLEAN_crypto_kem_dec(std::uint8_t* ss, const std::uint8_t* ct,
                                           const std::uint8_t* sk);

int PQCLEAN_HQC256_CLEAN_crypto_kem_keypair(std::uint8_t* pk, std::uint8_t* sk);
int PQCLEAN_HQC256_CLEAN_crypto_kem_enc(std::uint8_t* ct, std::uint8_t* ss,
                                        const std::uint8_t* pk);
// Returns non-zero when the re-encryption check fails but still writes ss, which is why hqc_256
// sets reports_rejection.
int PQCLEAN_HQC256_CLEAN_crypto_kem_dec(std::uint8_t* ss, const std::uint8_t* ct,
                                        const std::uint8_t* sk);

int PQCLEAN_MCELIECE460896_CLEAN_crypto_kem_keypair(std::uint8_t* pk, std::uint8_t* sk);
int PQCLEAN_MCELIECE460896_CLEAN_crypto_kem_enc(std::uint8_t* ct, std::uint8_t* ss,
                                                const std::uint8_t* pk);
int PQCLEAN_MCELIECE460896_CLEAN_crypto_kem_dec(std::uint8_t* ss, const std::uint8_t* ct,
                                                const std::uint8_t* sk);

int PQCLEAN_FALCONPADDED512_CLEAN_crypto_sign_keypair(std::uint8_t* pk, std::uint8_t* sk);
// siglen is an output, not a capacity: sig needs room for 666 bytes beforehand.
int PQCLEAN_FALCONPADDED512_CLEAN_crypto_sign_signature(std::uint8_t* sig, std::size_t* siglen,
                                                        const std::uint8_t* m, std::size_t mlen,
                                                        const std::uint8_t* sk);
// 0 means valid, so the result must not be read as a bool.
int PQCLEAN_FALCONPADDED512_CLEAN_crypto_sign_verify(const std::uint8_t* sig, std::size_t siglen,
                                                     const std::uint8_t* m, std::size_t mlen,
                                                     const std::uint8_t* pk);

}  // extern "C"
