/*
 * Seals bytes with XChaCha20-Poly1305 into one buffer of nonce, ciphertext and tag, and opens such
 * buffers again. Opening also accepts the legacy ChaCha20-Poly1305 form. Nothing in a sealed
 * buffer names its format, so aead_open finds it by trying one after the other.
 */
#include "qorvat/attachments/payload_seal.hpp"

#include "primitives/aead.hpp"
#include "primitives/random.hpp"

namespace qorvat::attachments {

namespace {

constexpr std::string_view kOpenFailed = "decrypt failed under both XChaCha and legacy ChaCha formats";

std::expected<base::Bytes, std::string> open_with(primitives::Aead aead, SealKey key, base::ByteView sealed) {
  const std::size_t nonce = primitives::aead_nonce_size(aead);
  // first() and subspan() need at least a nonce's worth of bytes, so a short buffer is turned away
  // before it is cut.
  if (sealed.size() < nonce + primitives::aead_tag_size) return std::unexpected(std::string(kOpenFailed));
  return primitives::aead_open(aead, key, sealed.first(nonce), sealed.subspan(nonce));
}

}  // namespace

std::expected<base::Bytes, std::string> aead_seal(SealKey key, base::ByteView plaintext) {
  // One buffer, written in place: nonce, ciphertext, tag.
  base::Bytes out(kSealOverhead + plaintext.size());
  const std::span<std::uint8_t> whole(out);
  // The nonce is drawn afresh for each seal: repeating one under the same key would break both
  // secrecy and authentication.
  primitives::random_bytes(whole.first(kSealNonceSize));
  auto tag = primitives::aead_seal_detached(primitives::Aead::xchacha20_poly1305, key, whole.first(kSealNonceSize),
                                            plaintext, {}, whole.subspan(kSealNonceSize, plaintext.size()));
  if (!tag) return std::unexpected(std::move(tag.error()));
  std::copy(tag->begin(), tag->end(), out.end() - primitives::aead_tag_size);
  return out;
}

std::expected<base::Bytes, std::string> aead_open(SealKey key, base::ByteView sealed) {
  // A buffer too short for this format may still be a legacy one with its shorter nonce, so
  // neither a short length nor a failed open is final here.
  if (sealed.size() >= kSealOverhead) {
    if (auto plain = open_with(primitives::Aead::xchacha20_poly1305, key, sealed)) return plain;
  }
  if (auto plain = open_with(primitives::Aead::chacha20_poly1305, key, sealed)) return plain;
  return std::unexpected(std::string(kOpenFailed));
}

}  // namespace qorvat::attachments
