#pragma once
// Sealed boxes: a 24-byte nonce, then the XChaCha20-Poly1305 ciphertext of the
// message and its 16-byte tag, so that one key seals many messages, each under a
// fresh random nonce that travels with it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "primitives/aead.hpp"

namespace primitives {

inline constexpr std::size_t kSealNonceSize = 24;
inline constexpr std::size_t kSealOverhead = kSealNonceSize + aead_tag_size;  // 40

using SealNonce = std::span<const std::uint8_t, kSealNonceSize>;

// `plaintext` in a box under a fresh random nonce.
std::expected<base::Bytes, std::string> seal_box(AeadKey key, base::ByteView plaintext,
                                                 base::ByteView associated_data = {});
// The same under a nonce the caller drew (fresh random bytes, never used with the
// key before).
std::expected<base::Bytes, std::string> seal_box(AeadKey key, SealNonce nonce, base::ByteView plaintext,
                                                 base::ByteView associated_data = {});
// The same into `out`, which must be plaintext.size() + kSealOverhead bytes.
std::expected<void, std::string> seal_box_into(AeadKey key, SealNonce nonce, base::ByteView plaintext,
                                               base::ByteView associated_data, std::span<std::uint8_t> out);

// The message of a box, its nonce taken from the box's front; an error when the box
// is shorter than kSealOverhead or does not open.
std::expected<base::Bytes, std::string> open_box(AeadKey key, base::ByteView box,
                                                 base::ByteView associated_data = {});
// The same into `out`, which must be box.size() - kSealOverhead bytes.
std::expected<void, std::string> open_box_into(AeadKey key, base::ByteView box, base::ByteView associated_data,
                                               std::span<std::uint8_t> out);

// Sealed blobs (history pages, chain syncs, pigeon slots, group wraps) are boxes
// without associated data; older senders sealed them with ChaCha20-Poly1305 under
// a 12-byte nonce in front instead.
inline constexpr std::size_t kLegacySealNonceSize = 12;
inline constexpr std::size_t kLegacySealMinimum = kLegacySealNonceSize + aead_tag_size;  // 28

// The message of a sealed blob: opened as a box when it is long enough for one,
// else (or when that fails) in the legacy form.
std::expected<base::Bytes, std::string> open_sealed_blob(AeadKey key, base::ByteView sealed);

}  // namespace primitives
