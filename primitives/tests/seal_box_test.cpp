/*
 * Tests the sealed box, a nonce followed by XChaCha20-Poly1305 output, and the reader that also
 * accepts a legacy ChaCha20-Poly1305 layout. The box tests compare seal_box with a direct
 * aead_seal call under the same fixed key and nonce, then open the result. The blob tests build
 * the legacy layout by hand and pass both layouts to open_sealed_blob. Neither layout carries a
 * marker, so length and authentication are what tell them apart.
 */
#include "primitives/seal_box.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace primitives {
namespace {

const std::array<std::uint8_t, 32> kKey = [] {
  std::array<std::uint8_t, 32> k{};
  // Gives 1, 8, 15 and so on up to 31 * 7 + 1 = 218, so no value wraps and all bytes differ.
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return k;
}();
const std::array<std::uint8_t, kSealNonceSize> kNonce = [] {
  std::array<std::uint8_t, kSealNonceSize> n{};
  for (std::size_t i = 0; i < n.size(); ++i) n[i] = static_cast<std::uint8_t>(0xA0 + i);
  return n;
}();

// The box is the nonce, then what the AEAD seals under it, for every length
// around the block edges, with and without associated data.
TEST(SealBox, IsTheNonceThenTheSealedMessageAndOpensBack) {
  const base::Bytes ad = {1, 2, 3};
  for (std::size_t len : {0, 1, 63, 64, 65, 1000}) {
    base::Bytes message(len);
    for (std::size_t i = 0; i < len; ++i) message[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    for (base::ByteView data : {base::ByteView{}, base::ByteView(ad)}) {
      auto box = seal_box(kKey, kNonce, message, data);
      ASSERT_TRUE(box) << box.error();
      // With XChaCha's 24-byte nonce and the 16-byte tag, a 65-byte message gives 105 bytes.
      ASSERT_EQ(box->size(), len + kSealOverhead);
      auto sealed = aead_seal(Aead::xchacha20_poly1305, kKey, kNonce, message, data);
      ASSERT_TRUE(sealed);
      EXPECT_TRUE(std::equal(kNonce.begin(), kNonce.end(), box->begin()));
      EXPECT_TRUE(std::equal(sealed->begin(), sealed->end(), box->begin() + kSealNonceSize)) << len;
      EXPECT_EQ(open_box(kKey, *box, data), message) << len;
    }
  }
}

TEST(SealBox, FreshNoncesDifferAndAnyChangedByteRefusesToOpen) {
  const base::Bytes message = {'h', 'e', 'l', 'l', 'o'};
  auto a = seal_box(kKey, message), b = seal_box(kKey, message);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(open_box(kKey, *b), message);
  // Covers all 45 bytes of the box: 24 of nonce, 5 of ciphertext and 16 of tag. A changed nonce
  // must fail as well, since it leads to another key stream and tag.
  for (std::size_t i = 0; i < a->size(); ++i) {
    base::Bytes changed = *a;
    changed[i] ^= 0x01;
    EXPECT_FALSE(open_box(kKey, changed)) << i;
  }
  EXPECT_FALSE(open_box(kKey, *a, base::Bytes{9}));  // other associated data
  EXPECT_FALSE(open_box(kKey, base::ByteView(*a).first(kSealOverhead - 1)));
}

TEST(SealBox, TheInPlaceFormsWantExactSizes) {
  const base::Bytes message(10, 4);
  // One byte too many, 51 where the box takes 50, is refused; pop_back then makes the size exact.
  base::Bytes out(message.size() + kSealOverhead + 1);
  EXPECT_FALSE(seal_box_into(kKey, kNonce, message, {}, out));
  out.pop_back();
  ASSERT_TRUE(seal_box_into(kKey, kNonce, message, {}, out));
  base::Bytes plain(message.size());
  ASSERT_TRUE(open_box_into(kKey, out, {}, plain));
  EXPECT_EQ(plain, message);
  base::Bytes longer(message.size() + 1);
  EXPECT_FALSE(open_box_into(kKey, out, {}, longer));
}

}  // namespace
}  // namespace primitives

namespace primitives {
namespace {

base::Bytes legacy_blob(AeadKey key, base::ByteView message) {
  std::array<std::uint8_t, kLegacySealNonceSize> nonce{};
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(0x30 + i);
  auto sealed = aead_seal(Aead::chacha20_poly1305, key, nonce, message);
  // Nonce first, then ciphertext and tag, the same order as the box but with a 12-byte nonce, so
  // the blob is 28 bytes longer than the message.
  base::Bytes out(nonce.begin(), nonce.end());
  out.insert(out.end(), sealed->begin(), sealed->end());
  return out;
}

// Both forms open for messages whose blobs fall below, at and above the box's
// minimum, so the legacy form is reached both by length and by a failed box.
TEST(SealedBlob, OpensBoxesAndLegacyBlobsOfEveryLength) {
  for (std::size_t len : {0, 1, 11, 12, 13, 100}) {
    base::Bytes message(len);
    for (std::size_t i = 0; i < len; ++i) message[i] = static_cast<std::uint8_t>(i * 3 + 1);
    auto box = seal_box(kKey, message);
    ASSERT_TRUE(box);
    EXPECT_EQ(open_sealed_blob(kKey, *box), message) << len;
    const base::Bytes legacy = legacy_blob(kKey, message);
    // Lengths 11, 12 and 13 give legacy blobs of 39, 40 and 41 bytes, around the box minimum of
    // 40. From 40 up the blob could be a box by its size, so only failed authentication leads to
    // the legacy form.
    ASSERT_EQ(legacy.size(), len + kLegacySealMinimum);
    EXPECT_EQ(open_sealed_blob(kKey, legacy), message) << len;
  }
}

TEST(SealedBlob, RefusesShortDamagedAndForeignBlobsWithTheirTexts) {
  std::array<std::uint8_t, 32> other = kKey;
  other[0] ^= 1;
  const base::Bytes message(64, 0x42);
  const base::Bytes box = *seal_box(kKey, message);
  base::Bytes flipped = box;
  // Byte 50 lies in the ciphertext, which runs from 24 to 87 in this 104-byte box.
  flipped[50] ^= 0x10;
  // At 33 bytes this is too short to be a box, yet the expected text still names both formats.
  const base::Bytes legacy = legacy_blob(kKey, base::Bytes(5, 1));
  const std::string both = "decrypt failed under both XChaCha and legacy ChaCha formats";
  struct Case {
    const char* name;
    std::array<std::uint8_t, 32> key;
    base::Bytes blob;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"27 bytes", kKey, base::Bytes(27, 0), "ciphertext too short: 27 bytes (need \u2265 28 for a legacy nonce + tag)"},
      {"empty", kKey, {}, "ciphertext too short: 0 bytes (need \u2265 28 for a legacy nonce + tag)"},
      {"28 zero bytes", kKey, base::Bytes(28, 0), both},
      {"box under another key", other, box, both},
      {"box with a flipped bit", kKey, flipped, both},
      {"legacy under another key", other, legacy, both},
  };
  // Only blobs under 28 bytes get the length text; 28 zero bytes have room for a nonce and a tag,
  // so they must fail as a decryption.
  for (const Case& c : cases) {
    auto opened = open_sealed_blob(c.key, c.blob);
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace primitives
