#include <gtest/gtest.h>

#include <cstring>

#include "belmistrad/sealed_block.hpp"
#include "belmistrad/spine.hpp"
#include "frame.hpp"
#include "primitives/blake3.hpp"

namespace belmistrad {
namespace {

Block sample_block() {
  return BlockWriter::start("belmistrad.test")
      .field("n", unsigned_value(300))
      .field("h", hash_value(Seal{1, 2, 3}))
      .field("v", wrapped_value(base::as_bytes("payload")))
      .seal();
}

TEST(SealedBlock, FrameLayoutAndSeal) {
  SpineBlock spine;
  spine.gen = 7;
  spine.ring = 8;
  Block b = spine.encode();
  const std::uint8_t head[] = {0x52, 0xC3, 0x85, 0x3C, 'h', 'p', '3', 0x1F};
  EXPECT_EQ(std::memcmp(b.data(), head, sizeof head), 0);
  EXPECT_EQ(b[40], '>');
  const char schema[] = "d3\x10" "belmistrad.spine" "d3\x03" "gen" "u3\x07";
  EXPECT_EQ(std::memcmp(b.data() + 41, schema, sizeof schema - 1), 0);
  EXPECT_EQ(b[4095], 0);
  Seal expected = primitives::blake3(base::ByteView(b).subspan(41));
  EXPECT_EQ(written_seal(b), expected);
  EXPECT_EQ(seal_of_block(b), expected);
}

TEST(SealedBlock, AnyChangedByteBreaksTheSeal) {
  Block b = sample_block();
  ASSERT_TRUE(seal_of_block(b));
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    Block c = b;
    c[i] ^= 0x01;
    EXPECT_FALSE(seal_of_block(c)) << "byte " << i;
  }
  EXPECT_FALSE(seal_of_block(Block{}));
}

TEST(SealedBlock, ASealSlotOfAnotherLengthIsNotSealed) {
  Block b = sample_block();
  // hp with 31 bytes, then '>' and the rest shifted one to the left.
  Block c{};
  std::memcpy(c.data(), kMagic, 4);
  base::Bytes slot = encode_value(qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(31, 0)));
  ASSERT_EQ(slot.size(), 35u);
  std::memcpy(c.data() + 4, slot.data(), slot.size());
  c[39] = '>';
  std::memcpy(c.data() + 40, b.data() + 41, kBlockSize - 41);
  Seal h = primitives::blake3(base::ByteView(c).subspan(40));
  std::memcpy(c.data() + 8, h.data(), 31);
  EXPECT_FALSE(seal_of_block(c));
  // A different hash kind in the slot is not a seal either.
  Block d = b;
  d[5] = 'b';
  Seal hb = primitives::blake3(base::ByteView(d).subspan(41));
  std::memcpy(d.data() + 8, hb.data(), 32);
  EXPECT_FALSE(seal_of_block(d));
}

}  // namespace
}  // namespace belmistrad
