/*
 * Builds blocks with the encoders or field by field with BlockWriter, passes them to
 * decode_record, and checks either the decoded record or the exact error text. Malformed single
 * fields go to the in-place reader next_field_view as well, with parse_value as the reference for
 * the end, the value and the failure. Full leaves and nodes with the widest numbers then show that
 * the block capacities hold. Everything happens in memory, and no test depends on another.
 */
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
  // The first and the last slot are filled, so both ends of the map are covered, and the second
  // position needs more than 32 bits.
  node.children[0] = ChildSlot::stored(12, Seal{9});
  node.children[31] = ChildSlot::stored(1ull << 40, Seal{8, 7});
  // These positions are not ascending, so equality after decoding also shows that the written
  // order is kept. At 3927 bytes a furrow, 9000 bytes take three positions and 15000 bytes take
  // the four blocks of the two runs.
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
    // decode_record does not report a broken seal, so the seal each encoder writes is checked on
    // its own.
    ASSERT_TRUE(seal_of_block(c.block)) << c.name;
    auto got = decode_record(c.block);
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    EXPECT_EQ(*got, c.expected) << c.name;
  }
}

// The map has bits 0, 2 and 32 set, but just two ch/at pairs follow. The pairs are handed out to
// the set bits from the lowest up, so the first lands in child 0 and the second in child 2. Bit 32
// lies past the children and must not be counted, or the block would be refused as a
// presence/children mismatch.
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
  // Writes as many pairs as asked, whatever the map says, so map and pairs can be made to
  // disagree: 0b111 with two pairs is three children against two. The cases without depth or route
  // use a map that does agree, so that they get past this check.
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
  // Several blocks lack more than one thing, so the expected text also fixes which check comes
  // first. A node with no fields at all reports its map, not its depth or route. An extent with a
  // start but neither count nor size reports the run mismatch before the missing size.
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

// Fields are read in place; whatever the field reader takes must read as the value
// reader reads it (the same end, the same value, the same failure), also for
// values that are not in their usual form or run off the block.
TEST(DecodeRecord, FieldsReadAsTheValueReader) {
  auto bytes = [](std::initializer_list<base::Bytes> parts) {
    base::Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // A field is an encoded name followed by an encoded value; these helpers make the two halves and
  // bytes() joins them, so either half can be replaced by raw bytes.
  auto name = [](const char* n) { return encode_value(qxd::QxdType::d(n)); };
  auto hp = [](std::size_t n) { return encode_value(qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(n, 0xAB))); };
  auto wrapped = [](std::size_t n) { return encode_value(wrapped_value(base::Bytes(n, 0x5C))); };
  // The stored length is one less than the byte count, so 0x1F means 32 bytes. Here it takes two
  // bytes where one would do, and both readers still have to agree on it.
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
  // With 30 bytes left, a name and a 32-byte hash are cut short, while a small number still fits
  // and must read normally.
  for (std::size_t at : {std::size_t{100}, kBlockSize - 30}) {  // the second runs off the block
    for (const base::Bytes& f : fields) {
      Block b{};
      std::copy_n(f.begin(), std::min(f.size(), kBlockSize - at), b.begin() + static_cast<std::ptrdiff_t>(at));
      // Each reader gets its own position, starting at the same byte, so that the ends they reach
      // can be compared afterwards.
      std::size_t view_at = at, value_at = at;
      auto view = next_field_view(b, view_at);
      // A field starts with a name of kind d. Any other byte there means that the fields have
      // ended, which is a successful result holding nothing, not an error.
      if (b[at] != 'd') {
        ASSERT_TRUE(view && !*view) << base::to_hex(f);  // no field here
        continue;
      }
      auto name_value = parse_value(b, value_at);
      // parse_value moves value_at past what it read, so the second call starts right behind the
      // name. If the name failed, its error is carried along and no value is read from a position
      // that means nothing.
      auto value = name_value ? parse_value(b, value_at) : name_value;
      if (!name_value || !value) {
        ASSERT_FALSE(view) << base::to_hex(f);
        // The first failure counts: the value's if the name could be read, otherwise the name's.
        EXPECT_EQ(view.error().parse_text, (name_value ? value : name_value).error().display());
        continue;
      }
      ASSERT_TRUE(view && *view) << base::to_hex(f);
      EXPECT_EQ(view_at, value_at);
      EXPECT_EQ((*view)->name, *name_value->text_payload());
      // The view is turned back into a general value, so hashes, numbers and wrapped bytes can all
      // be compared in the same way.
      EXPECT_EQ((*view)->first.to_value(), *value) << base::to_hex(f);
    }
  }
}

// A tract record is read by one table: the first field of a name is the record's,
// fields of other kinds count as absent, a hash of the wrong length refuses the
// block whatever its schema.
TEST(DecodeRecord, ReadsItsFieldsByOneTable) {
  HamtNode node = HamtNode::make(4, key_of(3));
  // The gaps between the filled slots show that pairs are placed by map bit and not by their order
  // alone. Slot 0 points at position 0, which must still count as a present child.
  for (std::uint32_t i = 0; i < kFanout; i += 3) node.children[i] = ChildSlot::stored(i * 11, key_of(i));
  auto got = decode_record(node.encode());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, DecodedRecord{node});

  auto short_hash = qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(31));
  struct Case {
    const char* name;
    Block block;
    std::string text;
  };
  // Length errors win over what a schema requires: the first block has no map either, yet the text
  // is about ch. In the second, the map and the number of pairs agree, so the short hash is the
  // one thing wrong with it.
  const Case cases[] = {
      {"short ch alone", BlockWriter::start(kSchemaNode).field("ch", short_hash).seal(), "ch len"},
      {"short ch among good ones",
       BlockWriter::start(kSchemaNode).field("depth", unsigned_value(1)).field("route", hash_value(key_of(1)))
           .field("map", unsigned_value(0b11)).field("ch", hash_value(key_of(2))).field("at", unsigned_value(1))
           .field("ch", short_hash).field("at", unsigned_value(2)).seal(),
       "ch len"},
      {"short route", BlockWriter::start(kSchemaNode).field("route", short_hash).seal(), "route len"},
      {"short key in a node", BlockWriter::start(kSchemaNode).field("key", short_hash).seal(), "key len"},
  };
  for (const Case& c : cases) {
    auto r = decode_record(c.block);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.text) << c.name;
  }

  // A field that does not read: the value reader's text.
  BlockWriter w = BlockWriter::start(kSchemaLone);
  w.field("key", hash_value(key_of(1)));
  // The cursor stands where the next field will begin, so adding the encoded size of the name
  // gives the first byte of its value. This has to be worked out before field() moves the cursor
  // on.
  const std::size_t value_at = w.cursor() + encode_value(qxd::QxdType::d("v")).size();
  Block bad_value = w.field("v", wrapped_value(value_of(10, 1))).seal();
  // The block was sealed before this change, so its seal no longer matches. decode_record must
  // still answer with the failure of the field.
  bad_value[value_at] = 'Q';  // no such kind
  // parse_value advances the position it is given, so it works on a copy.
  std::size_t probe = value_at;
  const std::string want = parse_value(bad_value, probe).error().display();
  EXPECT_EQ(decode_record(bad_value).error(), want);

  // The first field of a name counts.
  Block twice = BlockWriter::start(kSchemaFurrow).field("key", hash_value(key_of(1))).field("i", unsigned_value(4))
                    .field("i", unsigned_value(9)).field("v", wrapped_value({})).field("key", hash_value(key_of(2)))
                    .seal();
  auto furrow = decode_record(twice);
  ASSERT_TRUE(furrow) << furrow.error();
  // The index stays 4 and the key stays the first one; the later 9 and the second key are ignored.
  EXPECT_EQ(std::get<FurrowLeaf>(*furrow), (FurrowLeaf{key_of(1), 4, {}}));
}

TEST(ExtentLeaf, HoldsAtMost123Runs) {
  std::vector<ExtentRun> runs;
  // Starts two apart never join into longer runs, and each number needs all eight bytes. The
  // counts add up to far more than 64 bits hold, which encode lets pass: it limits the number of
  // runs, not their sum.
  for (std::uint64_t i = 0; i < 123; ++i) runs.push_back({UINT64_MAX - 2 * i, UINT64_MAX});
  auto full = ExtentLeaf::encode(key_of(1), UINT64_MAX, runs);
  ASSERT_TRUE(full);
  EXPECT_EQ(std::get<ExtentLeaf>(*decode_record(*full)).runs, runs);
  // Even a run of small numbers is refused as the 124th, since the limit does not depend on how
  // many bytes the runs really take.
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
  // Depth 51 is the deepest level, and with every child present the node has its largest encoding.
  // Comparing the whole node shows that nothing was cut off at the end of the block.
  HamtNode node = HamtNode::make(51, key_of(9));
  for (auto& c : node.children) c = ChildSlot::stored(UINT64_MAX, Seal{0xFF});
  EXPECT_EQ(std::get<HamtNode>(*decode_record(node.encode())), node);
}

}  // namespace
}  // namespace belmistrad
