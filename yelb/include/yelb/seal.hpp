#pragma once
// The stored form of a value: a sealed box (primitives/seal_box.hpp) with no
// associated data, 40 bytes more than the value. Reading also accepts the legacy form with a 12-byte nonce and
// ChaCha20-Poly1305 (28 bytes more).

#include <cstddef>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "primitives/seal_box.hpp"

namespace yelb {

using primitives::kSealOverhead;
inline constexpr std::size_t kLegacySealOverhead = 28;

using ValueKey = std::span<const std::uint8_t, 32>;

using primitives::kSealNonceSize;
using primitives::SealNonce;

// Fails only with the text "aead::Error".
std::expected<base::Bytes, std::string> seal_with_key(base::ByteView plaintext, ValueKey key);
// The same stored form under a nonce the caller drew (fresh random bytes, never
// used with the key before): callers sealing several values draw their nonces
// in one go.
std::expected<base::Bytes, std::string> seal_with_nonce(base::ByteView plaintext, ValueKey key,
                                                        SealNonce nonce);

// Tries the 24-byte-nonce form when the input has at least 40 bytes, then the
// legacy form; the error names why neither opened.
std::expected<base::Bytes, std::string> open_with_key(base::ByteView sealed, ValueKey key);

}  // namespace yelb
