#pragma once
// Opening sealed byte strings: a value sealed with XChaCha20-Poly1305 under a
// 32-byte key and a 24-byte nonce, and the avatar as stored or fetched (a nonce,
// then the sealed 'v' wrapper with encoding 'a': a length-prefixed payload).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::storage {

// The plaintext (sealed length - 16 bytes), or none: under 16 bytes, or the tag
// does not check. No associated data.
std::optional<base::Bytes> open_sealed_with_nonce(std::span<const std::uint8_t, 32> key,
                                                  std::span<const std::uint8_t, 24> nonce, base::ByteView sealed);

// The wrapper's payload, or the reason:
//   "Encrypted data too short: {} bytes (need at least 40)", "Decryption failed: aead::Error",
//   "v'a' wrapper too short", "Expected v'a' wrapper, got {}{}", "Empty length encoding",
//   "Truncated u8|u16|u32|u64 length", "Unknown length size class: {}",
//   "v'a' wrapper truncated: expected {} bytes, got {}".
// Bytes after the payload are ignored.
std::expected<base::Bytes, std::string> open_avatar_wrapper(base::ByteView sealed_avatar,
                                                            std::span<const std::uint8_t, 32> key);

}  // namespace qorvat::storage
