/*
 * Seals a message into one buffer laid out as nonce, ciphertext, tag, and opens such buffers
 * again. The allocating functions size a buffer and pass it to the `_into` functions, which do the
 * slicing and call the detached AEAD. A separate entry point also accepts an older
 * ChaCha20-Poly1305 layout.
 */
#include "primitives/seal_box.hpp"

#include <algorithm>
#include <array>

#include "base/format.hpp"
#include "primitives/random.hpp"

namespace primitives {

namespace {
constexpr Aead kCipher = Aead::xchacha20_poly1305;
static_assert(aead_nonce_size(kCipher) == kSealNonceSize);
}  // namespace

std::expected<void, std::string> seal_box_into(AeadKey key, SealNonce nonce, base::ByteView plaintext,
                                               base::ByteView associated_data, std::span<std::uint8_t> out) {
  // The size must match exactly because the tag is placed from the end and the ciphertext from the
  // front. A 10-byte message needs 24 + 10 + 16 = 50 bytes.
  if (out.size() != plaintext.size() + kSealOverhead) {
    return std::unexpected(base::format("sealed box: {} bytes for a message of {}", out.size(), plaintext.size()));
  }
  std::copy(nonce.begin(), nonce.end(), out.begin());
  auto tag = aead_seal_detached(kCipher, key, nonce, plaintext, associated_data,
                                out.subspan(kSealNonceSize, plaintext.size()));
  // The nonce is already in `out` at this point, so after an error the buffer's contents are not a
  // box.
  if (!tag) return std::unexpected(tag.error());
  std::copy(tag->begin(), tag->end(), out.end() - aead_tag_size);
  return {};
}

// The caller picks the nonce and must not use it twice under one key.
std::expected<base::Bytes, std::string> seal_box(AeadKey key, SealNonce nonce, base::ByteView plaintext,
                                                 base::ByteView associated_data) {
  base::Bytes out(plaintext.size() + kSealOverhead);
  if (auto sealed = seal_box_into(key, nonce, plaintext, associated_data, out); !sealed) {
    return std::unexpected(sealed.error());
  }
  return out;
}

std::expected<base::Bytes, std::string> seal_box(AeadKey key, base::ByteView plaintext,
                                                 base::ByteView associated_data) {
  std::array<std::uint8_t, kSealNonceSize> nonce;
  // Draws from libsodium directly, so a source installed on the thread does not affect the nonce.
  random_bytes(nonce);
  return seal_box(key, nonce, plaintext, associated_data);
}

std::expected<void, std::string> open_box_into(AeadKey key, base::ByteView box, base::ByteView associated_data,
                                               std::span<std::uint8_t> out) {
  // Has to come before the subtraction below, which would wrap for a short box, and before the
  // fixed-size slices.
  if (box.size() < kSealOverhead) {
    return std::unexpected(base::format("sealed box: {} bytes, shorter than its nonce and tag", box.size()));
  }
  const std::size_t n = box.size() - kSealOverhead;
  return aead_open_detached(kCipher, key, box.first<kSealNonceSize>(), box.subspan(kSealNonceSize, n),
                            box.last<aead_tag_size>(), associated_data, out);
}

std::expected<base::Bytes, std::string> open_box(AeadKey key, base::ByteView box, base::ByteView associated_data) {
  // A short box gets an empty buffer here, and open_box_into then reports the error.
  base::Bytes out(box.size() >= kSealOverhead ? box.size() - kSealOverhead : 0);
  if (auto opened = open_box_into(key, box, associated_data, out); !opened) return std::unexpected(opened.error());
  return out;
}

std::expected<base::Bytes, std::string> open_sealed_blob(AeadKey key, base::ByteView sealed) {
  if (sealed.size() < kLegacySealMinimum) {
    return std::unexpected(
        base::format("ciphertext too short: {} bytes (need \u2265 28 for a legacy nonce + tag)", sealed.size()));
  }
  // Nothing in the blob marks its format, so the newer one is tried first and a failure falls
  // through to the legacy one. Blobs too short for the newer format go straight there.
  if (sealed.size() >= kSealOverhead) {
    if (auto opened = open_box(key, sealed); opened) return opened;
  }
  static_assert(aead_nonce_size(Aead::chacha20_poly1305) == kLegacySealNonceSize);
  auto legacy = aead_open(Aead::chacha20_poly1305, key, sealed.first<kLegacySealNonceSize>(),
                          sealed.subspan(kLegacySealNonceSize));
  if (legacy) return legacy;
  return std::unexpected(std::string("decrypt failed under both XChaCha and legacy ChaCha formats"));
}

}  // namespace primitives
