#include "yelb/seal.hpp"

#include <array>

#include "base/format.hpp"
#include "primitives/aead.hpp"
#include "primitives/random.hpp"

namespace yelb {

using primitives::Aead;

std::expected<base::Bytes, std::string> seal_with_key(base::ByteView plaintext, ValueKey key) {
  std::array<std::uint8_t, kSealNonceSize> nonce{};
  primitives::random_bytes(nonce);
  return seal_with_nonce(plaintext, key, nonce);
}

std::expected<base::Bytes, std::string> seal_with_nonce(base::ByteView plaintext, ValueKey key,
                                                        SealNonce nonce) {
  base::Bytes out(nonce.size() + plaintext.size() + primitives::aead_tag_size);
  std::copy(nonce.begin(), nonce.end(), out.begin());
  auto body = std::span<std::uint8_t>(out).subspan(nonce.size(), plaintext.size());
  auto tag = primitives::aead_seal_detached(Aead::xchacha20_poly1305, key, nonce, plaintext, {}, body);
  if (!tag) return std::unexpected(std::string("aead::Error"));
  std::copy(tag->begin(), tag->end(), out.end() - primitives::aead_tag_size);
  return out;
}

std::expected<base::Bytes, std::string> open_with_key(base::ByteView sealed, ValueKey key) {
  const std::size_t n = sealed.size();
  if (n >= kSealOverhead) {
    auto opened = primitives::aead_open(Aead::xchacha20_poly1305, key, sealed.first(24), sealed.subspan(24));
    if (opened) return opened;
  }
  if (n < kLegacySealOverhead) {
    return std::unexpected(base::format(
        "ciphertext too short: {} bytes (need \xE2\x89\xA5 28 for a legacy nonce + tag)", n));
  }
  auto legacy = primitives::aead_open(Aead::chacha20_poly1305, key, sealed.first(12), sealed.subspan(12));
  if (legacy) return legacy;
  return std::unexpected(std::string("decrypt failed under both XChaCha and legacy ChaCha formats"));
}

}  // namespace yelb
