#pragma once
// The seal of every attachment payload (a whole blob, a manifest, a chunk):
// a fresh 24-byte random nonce, then the XChaCha20-Poly1305 ciphertext and its
// 16-byte tag, no associated data. Callable on any thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::attachments {

using SealKey = std::span<const std::uint8_t, 32>;

inline constexpr std::size_t kSealNonceSize = 24;
inline constexpr std::size_t kSealOverhead = 40;  // nonce and tag
inline constexpr std::size_t kLegacyNonceSize = 12;

// `plaintext` sealed under `key`, kSealOverhead bytes longer.
std::expected<base::Bytes, std::string> aead_seal(SealKey key, base::ByteView plaintext);

// Opens a sealed payload. An older sender's form (a 12-byte nonce and
// ChaCha20-Poly1305) is tried when the current one does not open. Error: "decrypt
// failed under both XChaCha and legacy ChaCha formats".
std::expected<base::Bytes, std::string> aead_open(SealKey key, base::ByteView sealed);

}  // namespace qorvat::attachments
