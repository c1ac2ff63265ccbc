#include <gtest/gtest.h>

#include <cstring>

#include "belmistrad/sealed_block.hpp"
#include "spine.hpp"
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

namespace belmistrad {
namespace {

// The typed field writers write what field() writes with the value makers.
TEST(SealedBlock, TypedFieldsWriteTheGeneralEncoding) {
  const std::uint64_t numbers[] = {0, 1, 0xFF, 0x100, 0xFFFF, 0x10000, 0xFFFFFFFF, 0x100000000, UINT64_MAX};
  for (std::uint64_t n : numbers) {
    EXPECT_EQ(BlockWriter::start("t").field_unsigned("n", n).seal(),
              BlockWriter::start("t").field("n", unsigned_value(n)).seal())
        << n;
  }
  const Seal h{1, 2, 3, 250};
  EXPECT_EQ(BlockWriter::start("belmistrad.hamt").field_hash("route", h).seal(),
            BlockWriter::start("belmistrad.hamt").field("route", hash_value(h)).seal());
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{32},
                           std::size_t{8191}, std::size_t{3927}}) {
    base::Bytes v(std::min<std::size_t>(size, 3927), 0x7E);
    EXPECT_EQ(BlockWriter::start("x").field_wrapped("v", v).seal(),
              BlockWriter::start("x").field("v", wrapped_value(v)).seal())
        << size;
  }
  const std::string long_name(300, 'n');  // a name length of two bytes
  EXPECT_EQ(BlockWriter::start(long_name).field_unsigned(long_name, 5).seal(),
            BlockWriter::start(long_name).field(long_name, unsigned_value(5)).seal());
}

// A writer filling a block in place leaves the bytes the one holding its own block
// hands out, over whatever the block held before; a copy of a writer holding its
// own block writes its own bytes, not the original's.
TEST(SealedBlock, InPlaceAndCopiedWritersWriteTheirOwnBlocks) {
  const base::Bytes value(3900, 0x5A);
  for (std::uint8_t junk : {std::uint8_t{0}, std::uint8_t{0xA5}}) {
    Block out;
    out.fill(junk);
    BlockWriter w(out, "belmistrad.test");
    w.field_unsigned("n", 300).field_wrapped("v", value);
    w.seal_in_place();
    EXPECT_EQ(out, BlockWriter::start("belmistrad.test").field_unsigned("n", 300).field_wrapped("v", value).seal())
        << int{junk};
    EXPECT_EQ(seal_of_block(out), written_seal(out));
  }

  BlockWriter first = BlockWriter::start("belmistrad.test");
  first.field_unsigned("n", 1);
  BlockWriter second = first;
  second.field_unsigned("m", 2);
  first.field_unsigned("m", 3);
  BlockWriter third = BlockWriter::start("other");
  third = second;
  EXPECT_EQ(first.seal(), BlockWriter::start("belmistrad.test").field_unsigned("n", 1).field_unsigned("m", 3).seal());
  const Block two = BlockWriter::start("belmistrad.test").field_unsigned("n", 1).field_unsigned("m", 2).seal();
  EXPECT_EQ(second.seal(), two);
  EXPECT_EQ(third.seal(), two);
}

// Checked side by side or one at a time, every block gets the same answer.
TEST(SealedBlock, SealsOfManyBlocksMatchOneAtATime) {
  std::vector<Block> blocks;
  for (std::uint64_t i = 0; i < 37; ++i) {
    Block b = BlockWriter::start("belmistrad.test").field_unsigned("n", i).seal();
    if (i % 5 == 1) b[100 + i] ^= 0x40;  // torn
    if (i % 7 == 2) b = Block{};         // blank
    if (i % 11 == 3) b[8] ^= 1;          // a wrong seal
    blocks.push_back(b);
  }
  blocks.push_back(BlockWriter::start("belmistrad.test").seal());
  std::vector<const Block*> ptrs;
  for (const Block& b : blocks) ptrs.push_back(&b);
  std::vector<std::optional<Seal>> out(blocks.size(), Seal{9});
  seal_of_blocks(ptrs, out);
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(out[i], seal_of_block(blocks[i])) << i;
  EXPECT_TRUE(out[0]);
  EXPECT_FALSE(out[1]);
}

}  // namespace
}  // namespace belmistrad
