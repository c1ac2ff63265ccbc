/*
 * Checks that sealing with a key and opening with the same key returns the plaintext, and that the
 * opener gives nothing for another key, a changed bit or a truncated frame. The tests pass a fixed
 * nonce where they compare exact bytes or sizes, and omit it to exercise the sealer's own nonces.
 * One test rebuilds the frame from the sealed box primitive to pin the layout.
 */
#include <gtest/gtest.h>

#include "primitives/seal_box.hpp"
#include "qorvat/wave/express_frame.hpp"

namespace qorvat::wave {
namespace {

std::array<std::uint8_t, 32> bytes32(std::uint8_t v) {
  std::array<std::uint8_t, 32> a{};
  a.fill(v);
  return a;
}

ExpressNonce nonce_of(std::uint8_t v) {
  ExpressNonce n{};
  n.fill(v);
  return n;
}

TEST(ExpressFrame, AFrameOpensUnderItsEraKeyAlone) {
  const ExpressKey key = express_key(bytes32(1), bytes32(2));
  const base::Bytes plain{'w', 'e', 'x', 'p'};
  const base::Bytes frame = seal_express_frame(key, nonce_of(7), plain);
  // Lead byte, 24-byte nonce and 16-byte tag cost 41 bytes, so these four bytes of plaintext make
  // a frame of 45.
  ASSERT_EQ(frame.size(), 1 + 24 + 16 + plain.size());
  EXPECT_EQ(frame[0], kExpressLead);
  EXPECT_EQ(express_nonce(frame), nonce_of(7));
  EXPECT_EQ(open_express_frame(key, frame), plain);

  // Another era of the friendship, or the same root under another friendship.
  EXPECT_FALSE(open_express_frame(express_key(bytes32(3), bytes32(2)), frame));
  EXPECT_FALSE(open_express_frame(express_key(bytes32(1), bytes32(4)), frame));
  EXPECT_NE(seal_express_frame(key, plain), seal_express_frame(key, plain)) << "fresh nonces";
}

// XOR under a keystream would let a changed byte through to the parser.
TEST(ExpressFrame, OneBitFlippedAnywhereIsRefused) {
  const ExpressKey key = express_key(bytes32(9), bytes32(8));
  const base::Bytes frame = seal_express_frame(key, nonce_of(3), base::Bytes(20, 0x55));
  for (std::size_t i = 0; i < frame.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      // A new copy each round keeps exactly one bit wrong. The frame has 1 + 24 + 16 + 20 = 61
      // bytes, so 488 variants cover lead byte, nonce, ciphertext and tag.
      base::Bytes bent = frame;
      bent[i] ^= static_cast<std::uint8_t>(1u << bit);
      EXPECT_FALSE(open_express_frame(key, bent)) << "byte " << i << " bit " << bit;
    }
  }
}

// The lead byte, then a sealed box with no associated data.
TEST(ExpressFrame, AFrameIsTheLeadByteAndAPlainSealedBox) {
  const ExpressKey key = express_key(bytes32(3), bytes32(4));
  const base::Bytes plain(50, 0x2E);
  const base::Bytes frame = seal_express_frame(key, nonce_of(9), plain);
  const ExpressNonce nonce = nonce_of(9);
  auto box = primitives::seal_box(key.span(), primitives::SealNonce(nonce), plain);
  ASSERT_TRUE(box);
  base::Bytes expected{kExpressLead};
  expected.insert(expected.end(), box->begin(), box->end());
  EXPECT_EQ(frame, expected);
  EXPECT_EQ(primitives::open_box(key.span(), base::ByteView(frame).subspan(1)).value_or(base::Bytes{}), plain);
}

TEST(ExpressFrame, TheSmallestFrameHasOneByteOfPlaintext) {
  const ExpressKey key = express_key(bytes32(5), bytes32(6));
  const base::Bytes one = seal_express_frame(key, nonce_of(1), base::Bytes{0x42});
  ASSERT_EQ(one.size(), kExpressMinSize);
  EXPECT_TRUE(is_express_frame(one));
  EXPECT_EQ(open_express_frame(key, one), base::Bytes{0x42});
  // One byte short leaves 41 bytes, the bare overhead with no plaintext, which both the shape
  // check and the opener must reject.
  const base::ByteView short_one(one.data(), one.size() - 1);
  EXPECT_FALSE(is_express_frame(short_one));
  EXPECT_FALSE(open_express_frame(key, short_one));
  base::Bytes other_lead = one;
  other_lead[0] = 0xC8;
  EXPECT_FALSE(is_express_frame(other_lead));
}

}  // namespace
}  // namespace qorvat::wave
