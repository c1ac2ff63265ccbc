#pragma once
// SLH-DSA-SHA2-128s (FIPS 205): stateless hash-based signatures.
// Keys are made from three 16-byte seeds; signing is hedged with a caller-given
// 16-byte random value (or deterministic, using PK.seed in its place).

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "primitives/signature.hpp"

namespace primitives {

inline constexpr std::size_t kSlhDsaSeedSize = 16;
inline constexpr std::size_t kSlhDsaPublicKeySize = 32;
inline constexpr std::size_t kSlhDsaSecretKeySize = 64;
inline constexpr std::size_t kSlhDsaSignatureSize = 7856;
inline constexpr std::size_t kSlhDsaMaxContextSize = 255;

using SlhDsaSeed = std::span<const std::uint8_t, kSlhDsaSeedSize>;
// SK.seed || SK.prf || PK.seed || PK.root.
using SlhDsaSecretKey = base::Secret<kSlhDsaSecretKeySize>;
// PK.seed || PK.root.
using SlhDsaPublicKey = std::array<std::uint8_t, kSlhDsaPublicKeySize>;

struct SlhDsaKeyPair {
  SlhDsaSecretKey secret_key;
  SlhDsaPublicKey public_key{};
};

// Key generation from SK.seed, SK.prf and PK.seed (computes PK.root).
SlhDsaKeyPair slh_dsa_keygen(SlhDsaSeed sk_seed, SlhDsaSeed sk_prf, SlhDsaSeed pk_seed);

// The public key held in the last 32 bytes of a secret key.
SlhDsaPublicKey slh_dsa_public_key(const SlhDsaSecretKey& secret_key);

// Signs `message` exactly as given (no context, no domain separator).
base::Bytes slh_dsa_sign_internal(const SlhDsaSecretKey& secret_key, base::ByteView message,
                                  SlhDsaSeed opt_rand);
// False for a public key or signature of the wrong length or a bad signature.
bool slh_dsa_verify_internal(base::ByteView public_key, base::ByteView message,
                             base::ByteView signature);

// Pure signing with a context of at most 255 bytes: signs
// 0x00 || len(context) || context || message. Hedged with `opt_rand`.
std::expected<base::Bytes, std::string> slh_dsa_sign(const SlhDsaSecretKey& secret_key,
                                                     base::ByteView message,
                                                     base::ByteView context,
                                                     SlhDsaSeed opt_rand);
// The deterministic variant: PK.seed stands in for the random value.
std::expected<base::Bytes, std::string> slh_dsa_sign_deterministic(
    const SlhDsaSecretKey& secret_key, base::ByteView message, base::ByteView context);
// False also for a context longer than 255 bytes.
bool slh_dsa_verify(base::ByteView public_key, base::ByteView message, base::ByteView context,
                    base::ByteView signature);

namespace detail {
int slh_dsa_128s_keypair(std::uint8_t* public_key, std::uint8_t* secret_key);
int slh_dsa_128s_sign(std::uint8_t* signature, std::size_t* signature_size,
                      const std::uint8_t* message, std::size_t message_size,
                      const std::uint8_t* secret_key);
int slh_dsa_128s_verify(const std::uint8_t* signature, std::size_t signature_size,
                        const std::uint8_t* message, std::size_t message_size,
                        const std::uint8_t* public_key);
}  // namespace detail

// The scheme for the generic signature_keypair / sign / verify: pure mode with an empty
// context; the three seeds and opt_rand come through draw_random().
inline constexpr SignatureScheme slh_dsa_sha2_128s{
    "SLH-DSA-SHA2-128s",          kSlhDsaPublicKeySize,        kSlhDsaSecretKeySize,
    kSlhDsaSignatureSize,         &detail::slh_dsa_128s_keypair, &detail::slh_dsa_128s_sign,
    &detail::slh_dsa_128s_verify,
};

}  // namespace primitives
