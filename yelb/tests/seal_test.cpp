/*
 * Seals values under a 32-byte key and opens them again, checking the stored layout against direct
 * AEAD calls. New seals use XChaCha20-Poly1305 behind a 24-byte nonce; opening also accepts an
 * older ChaCha20-Poly1305 form behind a 12-byte nonce.
 */
#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/testing/vectors.hpp"
#include "primitives/aead.hpp"
#include "yelb/seal.hpp"

namespace yelb {
namespace {

using base::testing::filled;
using base::testing::hex;

TEST(Seal, RoundTripsWithFreshNonces) {
  auto key = filled(7);
  base::Bytes value = {1, 2, 3, 4, 5};
  auto a = seal_with_key(value, key);
  auto b = seal_with_key(value, key);
  ASSERT_TRUE(a && b);
  // The 40 extra bytes are the 24-byte nonce and the 16-byte tag, so 5 bytes become 45.
  EXPECT_EQ(a->size(), value.size() + 40);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(open_with_key(*a, key), value);
  EXPECT_EQ(open_with_key(*b, key), value);
  // The layout is nonce, XChaCha20-Poly1305 ciphertext, tag.
  auto direct = primitives::aead_open(primitives::Aead::xchacha20_poly1305, key,
                                      base::ByteView(*a).first(24), base::ByteView(*a).subspan(24));
  EXPECT_EQ(direct, value);
}

// Fixing the nonce makes the output predictable. The lengths cover an empty value and both sides
// of ChaCha's 64-byte block.
TEST(Seal, GivenNonceGivesTheNonceThenTheAeadSeal) {
  auto key = filled(3);
  std::array<std::uint8_t, kSealNonceSize> nonce;
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(0xA0 + i);
  for (std::size_t len : {0u, 1u, 63u, 64u, 65u, 1000u}) {
    base::Bytes value(len);
    for (std::size_t i = 0; i < len; ++i) value[i] = static_cast<std::uint8_t>(i * 7);
    auto sealed = seal_with_nonce(value, key, nonce);
    auto body = primitives::aead_seal(primitives::Aead::xchacha20_poly1305, key, nonce, value);
    ASSERT_TRUE(sealed && body) << len;
    base::Bytes expected(nonce.begin(), nonce.end());
    expected.insert(expected.end(), body->begin(), body->end());
    EXPECT_EQ(*sealed, expected) << len;
    EXPECT_EQ(open_with_key(*sealed, key), value) << len;
  }
}

TEST(Seal, OpensTheLegacyForm) {
  auto key = filled(9);
  base::Bytes nonce(12, 0x42);
  // The legacy form adds 12 + 16 = 28 bytes. A stored length of 30 is below the 40 an XChaCha seal
  // needs; at 58 that attempt fails its tag check and the legacy one must follow.
  for (std::size_t len : {2u, 30u}) {  // 30 bytes stored: legacy only; 58: XChaCha tried first
    base::Bytes value(len, 0x5A);
    auto body = primitives::aead_seal(primitives::Aead::chacha20_poly1305, key, nonce, value);
    ASSERT_TRUE(body);
    base::Bytes stored = nonce;
    stored.insert(stored.end(), body->begin(), body->end());
    EXPECT_EQ(open_with_key(stored, key), value) << len;
  }
}

TEST(Seal, FailureTexts) {
  auto key = filled(1);
  EXPECT_EQ(open_with_key(base::Bytes(20, 0), key).error(),
            "ciphertext too short: 20 bytes (need \xE2\x89\xA5 28 for a legacy nonce + tag)");
  // 27 is one byte below the smallest legacy form, an empty value with its nonce and tag.
  EXPECT_EQ(open_with_key(base::Bytes(27, 0), key).error().substr(0, 24), "ciphertext too short: 27");
  auto sealed = seal_with_key(hex("00112233"), key);
  ASSERT_TRUE(sealed);
  (*sealed)[30] ^= 1;
  // The seal is 24 + 4 + 16 = 44 bytes, so byte 30 lies in the tag, which starts at 28. Neither
  // format accepts the change, and the error names both.
  EXPECT_EQ(open_with_key(*sealed, key).error(), "decrypt failed under both XChaCha and legacy ChaCha formats");
  EXPECT_FALSE(open_with_key(*seal_with_key(hex("00"), key), filled(2)));
}

}  // namespace
}  // namespace yelb
