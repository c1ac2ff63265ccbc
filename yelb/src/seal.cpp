/*
 * Seals values under a key and opens them again, trying the current box format first and then the
 * legacy ChaCha20-Poly1305 layout.
 */
#include "yelb/seal.hpp"

#include "base/format.hpp"
#include "primitives/aead.hpp"

namespace yelb {

using primitives::Aead;

std::expected<base::Bytes, std::string> seal_with_key(base::ByteView plaintext, ValueKey key) {
  auto sealed = primitives::seal_box(key, plaintext);
  if (!sealed) return std::unexpected(std::string("aead::Error"));
  return sealed;
}

// The caller must not repeat a nonce under one key, since that exposes the XOR of the two
// plaintexts.
std::expected<base::Bytes, std::string> seal_with_nonce(base::ByteView plaintext, ValueKey key,
                                                        SealNonce nonce) {
  auto sealed = primitives::seal_box(key, nonce, plaintext);
  if (!sealed) return std::unexpected(std::string("aead::Error"));
  return sealed;
}

std::expected<base::Bytes, std::string> open_with_key(base::ByteView sealed, ValueKey key) {
  const std::size_t n = sealed.size();
  // Size alone cannot tell the formats apart, so a failed open here falls through to the legacy
  // attempt.
  if (n >= kSealOverhead) {
    auto opened = primitives::open_box(key, sealed);
    if (opened) return opened;
  }
  if (n < kLegacySealOverhead) {
    return std::unexpected(base::format(
        "ciphertext too short: {} bytes (need \xE2\x89\xA5 28 for a legacy nonce + tag)", n));
  }
  // The first 12 bytes are the nonce, the rest ciphertext and 16-byte tag: 33 bytes sealed give 5
  // of plaintext.
  auto legacy = primitives::aead_open(Aead::chacha20_poly1305, key, sealed.first(12), sealed.subspan(12));
  if (legacy) return legacy;
  return std::unexpected(std::string("decrypt failed under both XChaCha and legacy ChaCha formats"));
}

}  // namespace yelb
