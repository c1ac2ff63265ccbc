#include <gtest/gtest.h>

#include <algorithm>

#include "base/encoding.hpp"
#include "records.hpp"
#include "belmistrad/sealed_block.hpp"
#include "frame.hpp"
#include "index_harness.hpp"

namespace belmistrad {
namespace {

using testing::key_of;
using testing::value_of;

TEST(DecodeRecord, RoundTripsEveryTractSchema) {
  HamtNode node = HamtNode::make(7, key_of(1));
  node.children[0] = ChildSlot::stored(12, Seal{9});
  node.children[31] = ChildSlot::stored(1ull << 40, Seal{8, 7});
  std::vector<std::uint64_t> direct_positions{5, 9, 2};
  std::vector<ExtentRun> runs{{10, 3}, {40, 1}};

  struct Case {
    const char* name;
    Block block;
    DecodedRecord expected;
  };
  const Case cases[] = {
      {"node", node.encode(), node},
      {"empty node", HamtNode::make(51, key_of(2)).encode(), HamtNode::make(51, key_of(2))},
      {"lone", encode_lone_leaf(key_of(3), value_of(3927, 1)), LoneLeaf{key_of(3), value_of(3927, 1)}},
      {"empty lone", encode_lone_leaf(key_of(4), {}), LoneLeaf{key_of(4), {}}},
      {"extent", *ExtentLeaf::encode(key_of(5), 15000, runs), ExtentLeaf{key_of(5), 15000, runs}},
      {"direct", encode_direct_leaf(key_of(6), 9000, direct_positions),
       DirectLeaf{key_of(6), 9000, direct_positions}},
      {"furrow", encode_furrow_leaf(key_of(7), 3, value_of(3927, 2)),
       FurrowLeaf{key_of(7), 3, value_of(3927, 2)}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(seal_of_block(c.block)) << c.name;
    auto got = decode_record(c.block);
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    EXPECT_EQ(*got, c.expected) << c.name;
  }
}

TEST(DecodeRecord, NodeChildrenFollowTheMapBits) {
  Block b = BlockWriter::start(kSchemaNode)
                .field("depth", unsigned_value(2))
                .field("route", hash_value(key_of(1)))
                .field("map", unsigned_value(0b101 | (1ull << 32)))
                .field("ch", hash_value(Seal{1}))
                .field("at", unsigned_value(7))
                .field("ch", hash_value(Seal{2}))
                .field("at", qxd::QxdType::u6(9))  // any unsigned kind
                .seal();
  auto got = decode_record(b);
  ASSERT_TRUE(got) << got.error();
  const auto& node = std::get<HamtNode>(*got);
  EXPECT_EQ(node.children[0], ChildSlot::stored(7, Seal{1}));
  EXPECT_EQ(node.children[2], ChildSlot::stored(9, Seal{2}));
  EXPECT_EQ(node.presence(), 0b101u);
}

TEST(DecodeRecord, RefusalsCarryTheirTexts) {
  auto node_with = [](std::uint64_t map, int pairs, bool depth = true, bool route = true) {
    BlockWriter w = BlockWriter::start(kSchemaNode);
    if (depth) w.field("depth", unsigned_value(0));
    if (route) w.field("route", hash_value(key_of(1)));
    w.field("map", unsigned_value(map));
    for (int i = 0; i < pairs; ++i) w.field("ch", hash_value(Seal{})).field("at", unsigned_value(1));
    return w.seal();
  };
  auto short_key = qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(31, 1));
  struct Case {
    Block block;
    std::string text;
  };
  const Case cases[] = {
      {node_with(0b111, 2), "node: presence/children mismatch"},
      {node_with(0b1, 1, false), "node: missing depth"},
      {node_with(0b1, 1, true, false), "node: missing route"},
      {BlockWriter::start(kSchemaNode).seal(), "node: missing map"},
      {BlockWriter::start(kSchemaLone).field("key", short_key).seal(), "key len"},
      {BlockWriter::start(kSchemaLone).field("v", wrapped_value({})).seal(), "lone: missing key"},
      {BlockWriter::start(kSchemaLone).field("key", hash_value(key_of(1))).seal(),
       "lone: missing value"},
      {BlockWriter::start(kSchemaExtent).field("key", hash_value(key_of(1)))
           .field("s", unsigned_value(1)).seal(),
       "extent: run start/count mismatch"},
      {BlockWriter::start(kSchemaExtent).field("key", hash_value(key_of(1))).seal(),
       "extent: missing size"},
      {BlockWriter::start(kSchemaDirect).field("size", unsigned_value(1)).seal(),
       "direct: missing key"},
      {BlockWriter::start(kSchemaFurrow).field("key", hash_value(key_of(1)))
           .field("v", wrapped_value({})).seal(),
       "furrow: missing index"},
      {BlockWriter::start(kSchemaFurrow).field("key", hash_value(key_of(1)))
           .field("i", qxd::QxdType::x("1")).field("v", wrapped_value({})).seal(),
       "furrow: missing index"},  // a value of another kind does not count
      {BlockWriter::start("belmistrad.spine").seal(), "unknown tract schema: belmistrad.spine"},
  };
  for (const Case& c : cases) {
    auto got = decode_record(c.block);
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error(), c.text);
  }
}

// Hash, number and value-byte fields are read by a short path; whatever it takes
// must read as next_field reads it, and whatever it leaves (cursor unmoved) is left
// whole for next_field.
TEST(DecodeRecord, ShortFieldPathsMatchTheFieldReader) {
  auto bytes = [](std::initializer_list<base::Bytes> parts) {
    base::Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  auto name = [](const char* n) { return encode_value(qxd::QxdType::d(n)); };
  auto hp = [](std::size_t n) { return encode_value(qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(n, 0xAB))); };
  auto wrapped = [](std::size_t n) { return encode_value(wrapped_value(base::Bytes(n, 0x5C))); };
  base::Bytes wide_len = {'h', 'p', '4', 0x00, 0x1F};  // a length wider than needed
  wide_len.resize(wide_len.size() + 32, 0xAB);
  const base::Bytes fields[] = {
      bytes({name("ch"), hp(32)}),
      bytes({name("key"), hp(32)}),
      bytes({name("other"), hp(32)}),
      bytes({name("ch"), hp(31)}),
      bytes({name("ch"), hp(33)}),
      bytes({name("ch"), wide_len}),
      bytes({name("ch"), encode_value(qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(32, 1)))}),
      bytes({name("at"), encode_value(unsigned_value(5))}),
      bytes({name("at"), encode_value(unsigned_value(300))}),
      bytes({name("at"), encode_value(unsigned_value(UINT64_MAX))}),
      bytes({name("at"), {'u', '4', 0x00, 0x07}}),  // wider than needed
      bytes({name("at"), {'u', '6', 0xFF}}),        // runs short
      bytes({name("at"), encode_value(qxd::QxdType::u7(qxd::u128{1} << 70))}),
      bytes({name("at"), encode_value(qxd::QxdType::u0(true))}),
      bytes({name("at"), {'u', '0', 0xFF}}),
      bytes({name("at"), {'u', '9', 0x01}}),  // no such width
      bytes({name("v"), wrapped(0)}),
      bytes({name("v"), wrapped(100)}),
      bytes({name("v"), wrapped(3927)}),
      bytes({name("v"), {'v', 'r', '3', 12, 0xAA, 0xBB}}),  // 12 bits: two bytes
      bytes({name("v"), {'v', 'x', '3', 8, 0xAA}}),         // another encoding byte
      bytes({name("v"), {'v', 'r', '4', 0x00, 8, 0xAA}}),   // a bit length wider than needed
      bytes({name("v"), {'v', 'r', '4', 0x01, 0x00, 0xAA}}),  // more bytes than there are
      bytes({name("v"), {'v'}}),
      bytes({{'d', '3', 2, 'c', 0xE8}, hp(32)}),  // a name that is not ASCII
      bytes({{'d', '4', 0, 2, 'c', 'h'}, hp(32)}),  // a name length wider than needed
      bytes({encode_value(qxd::QxdType::u3(1)), hp(32)}),
  };
  for (std::size_t at : {std::size_t{100}, kBlockSize - 30}) {  // the second runs off the block
    for (const base::Bytes& f : fields) {
      Block b{};
      std::copy_n(f.begin(), std::min(f.size(), kBlockSize - at), b.begin() + static_cast<std::ptrdiff_t>(at));
      std::size_t hash_at = at, quick_at = at, full_at = at;
      auto hash = next_hash_field(b, hash_at);
      auto quick = next_quick_field(b, quick_at);
      auto full = next_field(b, full_at);
      if (hash) {
        ASSERT_TRUE(quick && quick->kind == QuickField::Kind::Hash) << base::to_hex(f);
        EXPECT_EQ(hash_at, quick_at);
        EXPECT_EQ(hash->name, quick->name);
        EXPECT_EQ(hash->hash, quick->hash);
      } else {
        EXPECT_EQ(hash_at, at);
      }
      if (!quick) {
        EXPECT_EQ(quick_at, at);
        continue;
      }
      ASSERT_TRUE(full && *full) << base::to_hex(f);
      EXPECT_EQ(quick_at, full_at);
      EXPECT_EQ(quick->name, (*full)->name);
      const qxd::QxdType& value = (*full)->value;
      switch (quick->kind) {
        case QuickField::Kind::Hash:
          ASSERT_EQ(value.kind(), qxd::Kind::hp);
          EXPECT_EQ(base::Bytes(quick->hash.begin(), quick->hash.end()), *value.bytes_payload());
          break;
        case QuickField::Kind::Unsigned:
          EXPECT_EQ(unsigned_of(value), std::optional{quick->number}) << base::to_hex(f);
          break;
        case QuickField::Kind::Wrapped:
          ASSERT_TRUE(wrapped_of(value)) << base::to_hex(f);
          EXPECT_EQ(base::Bytes(quick->bytes.begin(), quick->bytes.end()), *wrapped_of(value));
          break;
      }
    }
  }
  // What the writers write takes the short path.
  for (const base::Bytes& f : {bytes({name("ch"), hp(32)}), bytes({name("at"), encode_value(unsigned_value(300))}),
                               bytes({name("v"), wrapped(100)})}) {
    Block b{};
    std::copy(f.begin(), f.end(), b.begin() + 100);
    std::size_t cursor = 100;
    EXPECT_TRUE(next_quick_field(b, cursor)) << base::to_hex(f);
  }
  // Read through decode_record: a node's children, and a short hash still refused.
  HamtNode node = HamtNode::make(4, key_of(3));
  for (std::uint32_t i = 0; i < kFanout; i += 3) node.children[i] = ChildSlot::stored(i * 11, key_of(i));
  auto got = decode_record(node.encode());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, DecodedRecord{node});
  Block short_ch = BlockWriter::start(kSchemaNode).field("ch", qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(31))).seal();
  EXPECT_EQ(decode_record(short_ch).error(), "ch len");
}

TEST(ExtentLeaf, HoldsAtMost123Runs) {
  std::vector<ExtentRun> runs;
  for (std::uint64_t i = 0; i < 123; ++i) runs.push_back({UINT64_MAX - 2 * i, UINT64_MAX});
  auto full = ExtentLeaf::encode(key_of(1), UINT64_MAX, runs);
  ASSERT_TRUE(full);
  EXPECT_EQ(std::get<ExtentLeaf>(*decode_record(*full)).runs, runs);
  runs.push_back({1, 1});
  auto over = ExtentLeaf::encode(key_of(1), 10, runs);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(),
            "extent leaf overflow: 124 runs > 123 \u2014 value pathologically fragmented");
}

TEST(DecodeRecord, LargestLeavesFitTheirBlock) {
  // Widest numbers everywhere: the block capacities must hold.
  std::vector<std::uint64_t> many(250, UINT64_MAX);
  auto direct = decode_record(encode_direct_leaf(key_of(1), UINT64_MAX, many));
  ASSERT_TRUE(direct);
  auto furrow = decode_record(encode_furrow_leaf(key_of(1), UINT64_MAX, value_of(3927, 5)));
  ASSERT_TRUE(furrow);
  HamtNode node = HamtNode::make(51, key_of(9));
  for (auto& c : node.children) c = ChildSlot::stored(UINT64_MAX, Seal{0xFF});
  EXPECT_EQ(std::get<HamtNode>(*decode_record(node.encode())), node);
}

}  // namespace
}  // namespace belmistrad
