#pragma once
// Authenticated encryption: ChaCha20-Poly1305 and XChaCha20-Poly1305 (IETF, RFC 8439 and
// its extended-nonce form) and AES-256-GCM (96-bit nonce). A sealed message is the
// ciphertext followed by the 16-byte tag; the detached forms keep the tag apart.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"

namespace primitives {

inline constexpr std::size_t aead_key_size = 32;
inline constexpr std::size_t aead_tag_size = 16;

using AeadKey = std::span<const std::uint8_t, aead_key_size>;
using AeadTag = std::array<std::uint8_t, aead_tag_size>;

enum class Aead { chacha20_poly1305, xchacha20_poly1305, aes_256_gcm };

constexpr std::size_t aead_nonce_size(Aead a) {
  return a == Aead::xchacha20_poly1305 ? 24 : 12;
}

// Seals `plaintext`; the nonce must be aead_nonce_size(a) bytes and never reused with the
// key. An error only for a wrong nonce size or a message longer than the cipher allows.
std::expected<base::Bytes, std::string> aead_seal(Aead a, AeadKey key, base::ByteView nonce,
                                                  base::ByteView plaintext,
                                                  base::ByteView associated_data = {});
// Opens ciphertext || tag; "<cipher>: authentication failed" when anything was changed.
std::expected<base::Bytes, std::string> aead_open(Aead a, AeadKey key, base::ByteView nonce,
                                                  base::ByteView sealed,
                                                  base::ByteView associated_data = {});

// Detached forms: `out` must be as long as the input.
std::expected<AeadTag, std::string> aead_seal_detached(Aead a, AeadKey key,
                                                       base::ByteView nonce,
                                                       base::ByteView plaintext,
                                                       base::ByteView associated_data,
                                                       std::span<std::uint8_t> out);
std::expected<void, std::string> aead_open_detached(Aead a, AeadKey key, base::ByteView nonce,
                                                    base::ByteView ciphertext,
                                                    std::span<const std::uint8_t, aead_tag_size> tag,
                                                    base::ByteView associated_data,
                                                    std::span<std::uint8_t> out);

}  // namespace primitives
