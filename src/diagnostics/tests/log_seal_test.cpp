/*
 * Checks that sealed bytes open again under the key derived from the seed, and that key and tag
 * are repeatable, differ from each other and change with the seed.
 */
#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/aead.hpp"
#include "qorvat/diagnostics/log_seal.hpp"

namespace qorvat::diagnostics {
namespace {

using base::testing::filled;

TEST(LogSeal, SealedLogIsFortyBytesLongerAndOpensUnderTheDerivedKey) {
  auto seed = filled(7);
  auto key = log_key(seed);
  // The empty log is a case of its own: it still seals to 40 bytes, nonce and authentication tag,
  // while 4096 bytes give 4136.
  for (std::size_t n : {0u, 1u, 4096u}) {
    base::Bytes log(n, 0x5A);
    auto sealed = seal_log_bytes(key, log);
    ASSERT_TRUE(sealed.has_value());
    ASSERT_EQ(sealed->size(), n + kSealOverhead);
    base::ByteView nonce(sealed->data(), 24);
    auto opened = primitives::aead_open(primitives::Aead::xchacha20_poly1305, key.span(), nonce,
                                        base::ByteView(*sealed).subspan(24));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, log);
  }
  // Every seal draws its own nonce.
  EXPECT_NE(*seal_log_bytes(key, base::as_bytes("note")), *seal_log_bytes(key, base::as_bytes("note")));
}

TEST(LogSeal, KeyAndTagDifferAndFollowTheSeed) {
  auto a = filled(1), b = filled(2);
  auto ka = log_key(a);
  auto ta = log_tag(a);
  // Compares all 32 bytes: the tag travels in the request, so it must not equal the key.
  EXPECT_FALSE(std::equal(ta.begin(), ta.end(), ka.data()));
  EXPECT_FALSE(ka == log_key(b));
  EXPECT_NE(ta, log_tag(b));
  EXPECT_TRUE(ka == log_key(a));
  EXPECT_EQ(ta, log_tag(a));
}

}  // namespace
}  // namespace qorvat::diagnostics
