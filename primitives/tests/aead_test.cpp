/*
 * Checks the AEAD functions in three ways: against Wycheproof tables, by behaviour on tampered,
 * short and empty input, and against libsodium's own ChaCha functions. The table and behaviour
 * tests are parameterised, so their bodies run once per cipher or file. Sealed data is ciphertext
 * followed by the tag throughout, and the tests join or split it where a table or the detached
 * calls keep the two apart.
 */
#include "primitives/aead.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "base/encoding.hpp"
#include "base/testing/vectors.hpp"

namespace primitives {
namespace {

using base::testing::hex;

struct AeadFile {
  Aead aead;
  const char* path;
};

// One table per file. No case is "acceptable". AES-GCM cases other than 256-bit keys with
// 96-bit IVs are outside what this cipher offers and are skipped; wrong nonce sizes of the
// ChaCha files must be refused by both seal and open.
class AeadWycheproof : public ::testing::TestWithParam<AeadFile> {};

TEST_P(AeadWycheproof, Table) {
  const AeadFile f = GetParam();
  QORVAT_REQUIRE_VECTORS(f.path);
  const auto doc = base::testing::read_vector_json(f.path);
  int checked = 0;
  for (const auto& g : doc["testGroups"]) {
    // Sizes in the tables are in bits. Groups with other key or tag sizes are skipped, and the
    // 32-byte key built below depends on that.
    if (g["keySize"] != 256 || g["tagSize"] != 128) continue;
    if (f.aead == Aead::aes_256_gcm && g["ivSize"] != 96) continue;
    for (const auto& t : g["tests"]) {
      // Adds the file and case number to a failure message, since a single test body covers a
      // whole table.
      SCOPED_TRACE(testing::Message() << f.path << " tcId " << t["tcId"] << " " << t["comment"]);
      const std::string result = t["result"];
      ASSERT_NE(result, "acceptable");
      const auto key = hex(t["key"].get<std::string>());
      const auto nonce = hex(t["iv"].get<std::string>());
      const auto aad = hex(t["aad"].get<std::string>());
      const auto msg = hex(t["msg"].get<std::string>());
      auto sealed = hex(t["ct"].get<std::string>());
      const auto tag = hex(t["tag"].get<std::string>());
      // The table lists ciphertext and tag separately, while aead_open takes them joined and
      // aead_seal returns them joined.
      sealed.insert(sealed.end(), tag.begin(), tag.end());
      const AeadKey k(key.data(), 32);

      auto opened = aead_open(f.aead, k, nonce, sealed, aad);
      auto resealed = aead_seal(f.aead, k, nonce, msg, aad);
      if (result == "valid") {
        ASSERT_TRUE(opened.has_value()) << opened.error();
        EXPECT_EQ(*opened, msg);
        ASSERT_TRUE(resealed.has_value()) << resealed.error();
        EXPECT_EQ(*resealed, sealed);
      } else {
        EXPECT_FALSE(opened.has_value());
        // An invalid case usually concerns a bad tag or ciphertext, which says nothing about
        // sealing the same message. Sealing must fail only when the nonce length itself is wrong.
        if (nonce.size() != aead_nonce_size(f.aead)) {
          EXPECT_FALSE(resealed.has_value());
        }
      }
      ++checked;
    }
  }
  // Guards against a table that passes because the filters skipped nearly all of it.
  EXPECT_GT(checked, 60);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AeadWycheproof,
    ::testing::Values(AeadFile{Aead::chacha20_poly1305, "wycheproof/chacha20_poly1305_test.json"},
                      AeadFile{Aead::xchacha20_poly1305, "wycheproof/xchacha20_poly1305_test.json"},
                      AeadFile{Aead::aes_256_gcm, "wycheproof/aes_gcm_test.json"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the file path
      // could not be used.
      switch (info.param.aead) {
        case Aead::chacha20_poly1305: return std::string("ChaCha20Poly1305");
        case Aead::xchacha20_poly1305: return std::string("XChaCha20Poly1305");
        case Aead::aes_256_gcm: return std::string("Aes256Gcm");
      }
      return std::string("Unknown");
    });

class AeadBehaviour : public ::testing::TestWithParam<Aead> {};

TEST_P(AeadBehaviour, DetachedAgreesAndTamperingFails) {
  const Aead a = GetParam();
  std::array<std::uint8_t, 32> key{};
  key[0] = 1;
  const base::Bytes nonce(aead_nonce_size(a), 0x24);
  const auto msg = base::as_bytes("attack at dawn");
  const auto ad = base::as_bytes("header");

  auto sealed = aead_seal(a, key, nonce, msg, ad);
  ASSERT_TRUE(sealed.has_value());
  // The detached form writes only the ciphertext here, so the buffer has the message's length and
  // the tag is returned separately.
  base::Bytes ct(msg.size());
  auto tag = aead_seal_detached(a, key, nonce, msg, ad, ct);
  ASSERT_TRUE(tag.has_value());
  base::Bytes joined = ct;
  joined.insert(joined.end(), tag->begin(), tag->end());
  // Both sealing forms must give identical bytes: 14 of ciphertext and then the tag.
  EXPECT_EQ(joined, *sealed);

  base::Bytes plain(msg.size());
  EXPECT_TRUE(aead_open_detached(a, key, nonce, ct, *tag, ad, plain).has_value());
  EXPECT_EQ(base::as_chars(plain), "attack at dawn");

  // Different associated data must be refused even though the ciphertext and tag are intact.
  EXPECT_FALSE(aead_open(a, key, nonce, *sealed, base::as_bytes("other")).has_value());
  auto flipped = *sealed;
  // Byte 3 lies within the 14 ciphertext bytes, so this alters the ciphertext and leaves the tag
  // as it was.
  flipped[3] ^= 0x80;
  auto err = aead_open(a, key, nonce, flipped, ad);
  ASSERT_FALSE(err.has_value());
  EXPECT_NE(err.error().find("authentication failed"), std::string::npos) << err.error();
  // Fifteen bytes are one short of a 16-byte tag, so the input cannot be split and must be
  // refused.
  EXPECT_FALSE(aead_open(a, key, nonce, base::ByteView(*sealed).first(15), ad).has_value());

  // A failed detached open leaves no unauthenticated plaintext behind.
  base::Bytes out(msg.size(), 0xEE);
  // The buffer starts as 0xEE, so finding zeros afterwards shows that the failed call cleared it
  // and did not merely leave it untouched.
  ct[0] ^= 1;
  EXPECT_FALSE(aead_open_detached(a, key, nonce, ct, *tag, ad, out).has_value());
  EXPECT_EQ(out, base::Bytes(msg.size(), 0));

  // Empty message and empty associated data.
  auto empty = aead_seal(a, key, nonce, {}, {});
  ASSERT_TRUE(empty.has_value());
  // With no message there is no ciphertext, and the sealed result is the tag alone.
  EXPECT_EQ(empty->size(), aead_tag_size);
  EXPECT_TRUE(aead_open(a, key, nonce, *empty, {}).has_value());
}

INSTANTIATE_TEST_SUITE_P(All, AeadBehaviour,
                         ::testing::Values(Aead::chacha20_poly1305, Aead::xchacha20_poly1305,
                                           Aead::aes_256_gcm));

// The ChaCha ciphers run on OpenSSL's kernels; libsodium's own functions are the
// reference: the same sealed bytes over lengths around the 64-byte block and the
// vector widths, long messages, with and without associated data.
TEST(AeadChaCha, SealsAsLibsodiumDoes) {
  // sodium_init returns 1 when the library is already set up, so only a negative result counts as
  // failure.
  if (sodium_init() < 0) GTEST_FAIL() << "libsodium did not start";
  std::array<std::uint8_t, 32> key;
  // The largest value is 0xA0 + 3 * 31 = 253, so the key bytes are distinct and do not wrap.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xA0 + 3 * i);
  // The last length is 256 KiB plus 17 bytes, so a long run also ends in a partial block.
  const std::size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 255, 256, 257, 511, 512, 1000, 4096, 262'161};
  for (std::size_t len : lengths) {
    base::Bytes msg(len);
    // i * 29 alone would repeat every 256 bytes. Adding i >> 8 makes neighbouring 256-byte
    // stretches differ, so a block processed twice or out of order would show up.
    for (std::size_t i = 0; i < len; ++i) msg[i] = static_cast<std::uint8_t>(i * 29 + (i >> 8));
    for (const base::Bytes& ad : {base::Bytes{}, base::Bytes(13, 0x42)}) {
      SCOPED_TRACE(testing::Message() << len << " bytes, ad " << ad.size());
      for (Aead a : {Aead::chacha20_poly1305, Aead::xchacha20_poly1305}) {
        base::Bytes nonce(aead_nonce_size(a));
        // Mixing in the length varies the nonce between most message sizes; the conversion keeps
        // the low byte of the sum.
        for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(7 * i + len);
        base::Bytes want(len + aead_tag_size);
        unsigned long long want_len = 0;
        if (a == Aead::chacha20_poly1305) {
          crypto_aead_chacha20poly1305_ietf_encrypt(want.data(), &want_len, msg.data(), len, ad.data(), ad.size(),
                                                    nullptr, nonce.data(), key.data());
        } else {
          crypto_aead_xchacha20poly1305_ietf_encrypt(want.data(), &want_len, msg.data(), len, ad.data(), ad.size(),
                                                     nullptr, nonce.data(), key.data());
        }
        const auto sealed = aead_seal(a, key, nonce, msg, ad);
        ASSERT_TRUE(sealed.has_value()) << sealed.error();
        EXPECT_EQ(*sealed, want);
        // Opening the reference bytes checks the other direction on its own, without relying on
        // what aead_seal produced.
        const auto opened = aead_open(a, key, nonce, want, ad);
        ASSERT_TRUE(opened.has_value()) << opened.error();
        EXPECT_EQ(*opened, msg);
      }
    }
  }
}

}  // namespace
}  // namespace primitives
