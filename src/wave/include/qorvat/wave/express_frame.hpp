#pragma once
// Express call frames: a call signal sent beside the friendship's chat lane,
// sealed under a key of the friendship's era. A frame is the lead byte 0xC9,
// a 24-byte nonce, then the XChaCha20-Poly1305 ciphertext with its 16-byte
// tag, no associated data. The length is checked before the nonce is read and
// the tag before a byte of the plaintext is looked at; one codec for the
// sender and the drain.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace qorvat::wave {

inline constexpr std::uint8_t kExpressLead = 0xC9;
inline constexpr std::size_t kExpressNonceSize = 24;
inline constexpr std::size_t kExpressTagSize = 16;
// Lead byte, nonce, tag and at least one byte of plaintext.
inline constexpr std::size_t kExpressMinSize = 1 + kExpressNonceSize + kExpressTagSize + 1;

using ExpressNonce = std::array<std::uint8_t, kExpressNonceSize>;
using ExpressKey = base::Secret<32>;

// The express key of one era: BLAKE3 key derivation under the express domain
// tag over the era's 64 bytes of key material (its root, then the friendship id).
ExpressKey express_key(std::span<const std::uint8_t, 32> era_root, std::span<const std::uint8_t, 32> friendship_id);

// Long enough and led by 0xC9: worth trying to open.
bool is_express_frame(base::ByteView datagram);
// The nonce of a frame that is_express_frame accepts.
ExpressNonce express_nonce(base::ByteView datagram);

// The frame of `plaintext` (not empty) under `key` and `nonce`.
base::Bytes seal_express_frame(const ExpressKey& key, const ExpressNonce& nonce, base::ByteView plaintext);
// The same under a fresh random nonce.
base::Bytes seal_express_frame(const ExpressKey& key, base::ByteView plaintext);
// The plaintext when the frame is one and its tag verifies under `key`; none otherwise.
std::optional<base::Bytes> open_express_frame(const ExpressKey& key, base::ByteView datagram);

}  // namespace qorvat::wave
