/*
 * Seals payloads with aead_seal and opens them with aead_open, checking the byte layout against
 * the underlying cipher functions. Sealing writes one form, a 24-byte nonce followed by
 * XChaCha20-Poly1305 output. Opening also accepts an older form with a 12-byte nonce and
 * ChaCha20-Poly1305, and reports a single error when neither form fits.
 */
#include "qorvat/attachments/payload_seal.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/aead.hpp"

namespace qorvat::attachments {
namespace {

using base::testing::filled;

const std::array<std::uint8_t, 32> kKey = filled(0x3C);
const std::array<std::uint8_t, 32> kOtherKey = filled(0x3D);

TEST(PayloadSeal, SealedIsFortyBytesLongerAndOpensBack) {
  for (std::size_t n : {0u, 1u, 262'144u}) {
    SCOPED_TRACE(n);
    const base::Bytes plain(n, 0x5A);
    auto sealed = aead_seal(kKey, plain);
    ASSERT_TRUE(sealed) << sealed.error();
    // The overhead is the 24-byte nonce plus the 16-byte tag, the same for an empty payload.
    EXPECT_EQ(sealed->size(), n + 40);
    auto opened = aead_open(kKey, *sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, plain);
  }
}

// The same plaintext twice never gives the same bytes: every seal draws its nonce.
TEST(PayloadSeal, EveryPayloadHasAFreshNonce) {
  auto a = aead_seal(kKey, base::Bytes(16, 1)), b = aead_seal(kKey, base::Bytes(16, 1));
  ASSERT_TRUE(a && b);
  EXPECT_NE(base::Bytes(a->begin(), a->begin() + 24), base::Bytes(b->begin(), b->begin() + 24));
}

// The layout a peer relies on: nonce, then XChaCha20-Poly1305 of the plaintext.
TEST(PayloadSeal, LayoutIsNonceThenXChaChaCiphertextAndTag) {
  const base::Bytes plain{1, 2, 3, 4, 5};
  auto sealed = aead_seal(kKey, plain);
  ASSERT_TRUE(sealed);
  // Opens with the cipher itself, not with this module's aead_open, so a layout changed on both
  // sides at once would still be noticed.
  auto opened = primitives::aead_open(primitives::Aead::xchacha20_poly1305, kKey,
                                      base::ByteView(*sealed).first(24), base::ByteView(*sealed).subspan(24));
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(*opened, plain);
}

TEST(PayloadSeal, AnOlderSendersTwelveByteNonceFormStillOpens) {
  const base::Bytes nonce(12, 0x07);
  // The older form adds 12 + 16 = 28 bytes, giving 28, 39 and 58 in all. The first two are below
  // the current form's minimum of 40. The third could be either, so the current form has to fail
  // its tag check before the older one is tried.
  for (std::size_t n : {0u, 11u, 30u}) {  // shorter and longer than the current form's overhead
    SCOPED_TRACE(n);
    const base::Bytes plain(n, 0x44);
    auto body = primitives::aead_seal(primitives::Aead::chacha20_poly1305, kKey, nonce, plain);
    ASSERT_TRUE(body);
    base::Bytes legacy = nonce;
    legacy.insert(legacy.end(), body->begin(), body->end());
    auto opened = aead_open(kKey, legacy);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, plain);
  }
}

TEST(PayloadSeal, AnotherKeyATamperedByteOrTooFewBytesFail) {
  auto sealed = aead_seal(kKey, base::Bytes(100, 9));
  ASSERT_TRUE(sealed);
  base::Bytes tampered = *sealed;
  // Byte 50 lies in the ciphertext, past the nonce, so one flipped bit there must fail the tag.
  tampered[50] ^= 1;
  // The short case has 27 bytes, one less than the older form's 28, so it cannot hold a nonce and
  // a tag in either form. It must still end in the common error.
  for (const auto& [what, key, bytes] : {std::tuple{"other key", kOtherKey, *sealed}, std::tuple{"tampered", kKey, tampered},
                                         std::tuple{"short", kKey, base::Bytes(27, 0)}, std::tuple{"empty", kKey, base::Bytes{}}}) {
    SCOPED_TRACE(what);
    auto opened = aead_open(key, bytes);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "decrypt failed under both XChaCha and legacy ChaCha formats");
  }
}

}  // namespace
}  // namespace qorvat::attachments
