#pragma once
// FN-DSA at degree 512 (logn 9) over Falcon-512 with padded 666-byte signatures, in
// pure mode with an empty domain context: the hashed message is
// SHAKE256(verifying-key hash) || 0x00 || 0x00 || m, after Falcon's 40-byte nonce.
//
// Signing key (1345 bytes): Falcon's 1281-byte key (header 0x59, f and g at 6 bits,
// F at 8 bits) followed by the 64-byte SHAKE256 hash of the verifying key.
// Verifying key (897 bytes): header 0x09, then 512 coefficients at 14 bits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "primitives/signature.hpp"

namespace primitives {

inline constexpr std::size_t kFnDsaSeedSize = 32;
inline constexpr std::size_t kFnDsaVerifyingKeySize = 897;
inline constexpr std::size_t kFnDsaKeyHashSize = 64;
inline constexpr std::size_t kFnDsaSigningKeySize = 1281 + kFnDsaKeyHashSize;
inline constexpr std::size_t kFnDsaSignatureSize = 666;

namespace detail {
int fn_dsa_512_keypair(std::uint8_t* public_key, std::uint8_t* secret_key);
int fn_dsa_512_sign(std::uint8_t* signature, std::size_t* signature_size,
                    const std::uint8_t* message, std::size_t message_size,
                    const std::uint8_t* secret_key);
int fn_dsa_512_verify(const std::uint8_t* signature, std::size_t signature_size,
                      const std::uint8_t* message, std::size_t message_size,
                      const std::uint8_t* public_key);
}  // namespace detail

// The scheme for the generic signature_keypair / sign / verify: randomness comes
// through draw_random(), so a ScopedRandomSource makes it deterministic.
inline constexpr SignatureScheme fn_dsa_512{
    "FN-DSA-512",        kFnDsaVerifyingKeySize,     kFnDsaSigningKeySize, kFnDsaSignatureSize,
    &detail::fn_dsa_512_keypair, &detail::fn_dsa_512_sign, &detail::fn_dsa_512_verify,
};

using FnDsaSeed = std::span<const std::uint8_t, kFnDsaSeedSize>;

// The 64-byte SHAKE256 hash of a verifying key.
std::array<std::uint8_t, kFnDsaKeyHashSize> fn_dsa_key_hash(base::ByteView verifying_key);

// Key generation drawing all its randomness from the ChaCha12 stream keyed with `seed`:
// the same seed gives the same key pair.
SignatureKeyPair fn_dsa_keygen(FnDsaSeed seed);

// Signs with all randomness drawn from the ChaCha12 stream keyed with `stream_key`: the
// same key, message and stream key give the same signature. Errors for a signing key
// that is not 1345 bytes or does not decode.
std::expected<base::Bytes, std::string> fn_dsa_sign(base::ByteView signing_key,
                                                    base::ByteView message,
                                                    FnDsaSeed stream_key);

// False for a key or signature of the wrong length or header, or a bad signature.
bool fn_dsa_verify(base::ByteView verifying_key, base::ByteView message,
                   base::ByteView signature);

}  // namespace primitives
