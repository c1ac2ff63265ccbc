/*
 * Turns the tract's records into sealed blocks and back. Each encoder writes a schema name and its
 * fields, then seals the block. Decoding reads the schema name, gathers the fields of whatever
 * schema through one shared table, and then lets the schema decide which of them are required and
 * how they combine. Repeated fields are matched purely by their order in the block, so encoders
 * and decoder must agree on that order.
 */
#include "records.hpp"

#include <bit>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "belmistrad/sealed_block.hpp"
#include "frame.hpp"

namespace belmistrad {
namespace {

// Every field a tract record may carry, gathered in block order.
struct RecordFields {
  // Optional members let the builder tell an absent field from one that is present with the value
  // zero.
  std::optional<Key> key;
  std::optional<Key> route;
  // Parallel to `at`: entry k of both describes the child at the k-th set bit of `map`, counted
  // from the lowest.
  std::vector<Seal> ch;
  std::optional<std::uint64_t> depth, map, size, index;
  std::vector<std::uint64_t> at, s, c, f;
  std::optional<base::Bytes> v;
};

using qxd::FieldNeed;

// One table for every tract schema: each schema's builder asks for its own fields
// and ignores the rest. A hash of another length than 32 bytes under key, route or
// ch refuses the block whatever its schema; any other value a row cannot read
// counts as absent. A node's children come first (a node holds 32 of each).
constexpr qxd::FieldRule<RecordFields> kRecordRules[] = {
    qxd::repeated_rule<&RecordFields::ch, BlockHashCodec>("ch", FieldNeed::optional),
    qxd::repeated_rule<&RecordFields::at, BlockUnsignedCodec>("at", FieldNeed::optional),
    qxd::reading_rule<&RecordFields::key, BlockHashCodec>("key", FieldNeed::optional),
    qxd::reading_rule<&RecordFields::route, BlockHashCodec>("route", FieldNeed::optional),
    qxd::reading_rule<&RecordFields::v, BlockWrappedCodec>("v", FieldNeed::optional),
    qxd::repeated_rule<&RecordFields::s, BlockUnsignedCodec>("s", FieldNeed::optional),
    qxd::repeated_rule<&RecordFields::c, BlockUnsignedCodec>("c", FieldNeed::optional),
    qxd::repeated_rule<&RecordFields::f, BlockUnsignedCodec>("f", FieldNeed::optional),
    qxd::reading_rule<&RecordFields::size, BlockUnsignedCodec>("size", FieldNeed::optional),
    qxd::reading_rule<&RecordFields::index, BlockUnsignedCodec>("i", FieldNeed::optional),
    qxd::reading_rule<&RecordFields::depth, BlockUnsignedCodec>("depth", FieldNeed::optional),
    qxd::reading_rule<&RecordFields::map, BlockUnsignedCodec>("map", FieldNeed::optional),
};

// Only a hash of the wrong length refuses through the table: "key len", ...
std::string record_fault(const qxd::RecordFault& f) { return base::format("{} len", f.field); }

constexpr qxd::RecordTable<RecordFields> kRecordTable{kRecordRules, &record_fault, true};

// The texts of a tract record's unreadable fields.
constexpr BlockFieldTexts kRecordFieldTexts{"bad field name", ""};

// Picks the record type by schema name and fails on the first required field that is absent. The
// value and the direct leaf's positions are moved out of `r`, so the caller must not use those
// fields afterwards.
std::expected<DecodedRecord, std::string> build_record(std::string_view schema,
                                                       RecordFields& r) {
  using Out = std::expected<DecodedRecord, std::string>;
  if (schema == kSchemaLone) {
    if (!r.key) return std::unexpected("lone: missing key");
    if (!r.v) return std::unexpected("lone: missing value");
    return Out{LoneLeaf{*r.key, std::move(*r.v)}};
  }
  if (schema == kSchemaNode) {
    if (!r.map) return std::unexpected("node: missing map");
    const std::uint32_t presence = static_cast<std::uint32_t>(*r.map);
    // A map of 18 (binary 10010) has two bits set, so exactly two seals and two positions must
    // have been read. This check is what keeps the indexing by `k` below in range. A map of 0 with
    // no children passes and gives an empty node.
    const std::size_t children = static_cast<std::size_t>(std::popcount(presence));
    if (children != r.ch.size() || children != r.at.size()) {
      return std::unexpected("node: presence/children mismatch");
    }
    if (!r.depth) return std::unexpected("node: missing depth");
    if (!r.route) return std::unexpected("node: missing route");
    // Built in place, field by field: a node is large, and a slot made whole and
    // then copied stalls on its narrow stores.
    Out out{std::in_place, std::in_place_type<HamtNode>};
    HamtNode& node = std::get<HamtNode>(*out);
    node.depth = static_cast<std::uint8_t>(*r.depth);
    node.route = *r.route;
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < kFanout; ++i) {
      // `k` advances only on set bits. With map 18, entry 0 of `ch` and `at` fills child 1 and
      // entry 1 fills child 4; the other slots keep their default empty state.
      if (presence & (1u << i)) {
        ChildSlot& slot = node.children[i];
        slot.state = ChildSlot::State::Stored;
        slot.at = r.at[k];
        slot.seal = r.ch[k];
        ++k;
      }
    }
    return out;
  }
  if (schema == kSchemaExtent) {
    // The loop below indexes `c` by the length of `s`, so unequal lengths have to be refused
    // first.
    if (r.s.size() != r.c.size()) return std::unexpected("extent: run start/count mismatch");
    if (!r.key) return std::unexpected("extent: missing key");
    if (!r.size) return std::unexpected("extent: missing size");
    ExtentLeaf leaf{*r.key, *r.size, {}};
    leaf.runs.reserve(r.s.size());
    for (std::size_t i = 0; i < r.s.size(); ++i) leaf.runs.push_back({r.s[i], r.c[i]});
    return Out{std::move(leaf)};
  }
  if (schema == kSchemaDirect) {
    if (!r.key) return std::unexpected("direct: missing key");
    if (!r.size) return std::unexpected("direct: missing size");
    return Out{DirectLeaf{*r.key, *r.size, std::move(r.f)}};
  }
  if (schema == kSchemaFurrow) {
    if (!r.key) return std::unexpected("furrow: missing key");
    if (!r.index) return std::unexpected("furrow: missing index");
    if (!r.v) return std::unexpected("furrow: missing payload");
    return Out{FurrowLeaf{*r.key, *r.index, std::move(*r.v)}};
  }
  return std::unexpected(base::format("unknown tract schema: {}", schema));
}

}  // namespace

// Dirty children set their bit too, not just stored ones. Children 1 and 4 in use give 2 + 16 =
// 18.
std::uint32_t HamtNode::presence() const {
  std::uint32_t map = 0;
  for (std::uint32_t i = 0; i < kFanout; ++i) {
    if (!children[i].is_empty()) map |= 1u << i;
  }
  return map;
}

// Children are written in ascending slot order, the order in which the decoder hands them back to
// the set bits of the map. Changing one side alone would attach seals and positions to the wrong
// slots.
Block HamtNode::encode() const {
  Block out;
  BlockWriter w(out, kSchemaNode);
  w.field_unsigned("depth", depth);
  w.field_hash("route", route);
  w.field_unsigned("map", presence());
  for (const ChildSlot& child : children) {
    if (child.is_empty()) continue;
    // A dirty child's `at` is a node number in memory, not a tract position, and it has no seal,
    // so it must be stored before its parent can be encoded.
    base::ensure(child.is_stored(), "encode_node on un-flushed child");
    w.field_hash("ch", child.seal);
    w.field_unsigned("at", child.at);
  }
  w.seal_in_place();
  return out;
}

std::expected<Block, std::string> ExtentLeaf::encode(const Key& key, std::uint64_t size,
                                                     std::span<const ExtentRun> runs) {
  // Exactly kMaxExtentRuns runs are still accepted. The refusal comes before any block is built,
  // so the caller gets either a sealed block or the text.
  if (runs.size() > kMaxExtentRuns) {
    return std::unexpected(base::format(
        "extent leaf overflow: {} runs > {} \u2014 value pathologically fragmented", runs.size(),
        kMaxExtentRuns));
  }
  Block out;
  BlockWriter w(out, kSchemaExtent);
  w.field_hash("key", key);
  w.field_unsigned("size", size);
  // Start and count alternate in the block but are gathered into separate lists: runs {5, 3} and
  // {20, 1} come back as s = 5, 20 and c = 3, 1, and are paired again by position.
  for (const ExtentRun& run : runs) {
    w.field_unsigned("s", run.start);
    w.field_unsigned("c", run.count);
  }
  w.seal_in_place();
  return out;
}

Block encode_lone_leaf(const Key& key, base::ByteView value) {
  Block out;
  BlockWriter w(out, kSchemaLone);
  w.field_hash("key", key);
  w.field_wrapped("v", value);
  w.seal_in_place();
  return out;
}

// The index is the furrow's place in its value's list of positions; reaping uses it to find which
// entry to change when the furrow moves.
Block encode_furrow_leaf(const Key& key, std::uint64_t index, base::ByteView payload) {
  Block out;
  BlockWriter w(out, kSchemaFurrow);
  w.field_hash("key", key);
  w.field_unsigned("i", index);
  w.field_wrapped("v", payload);
  w.seal_in_place();
  return out;
}

// The order of `positions` is the order of the furrows in the value, and it is kept only by the
// order of the repeated `f` fields.
Block encode_direct_leaf(const Key& key, std::uint64_t size,
                         std::span<const std::uint64_t> positions) {
  Block out;
  BlockWriter w(out, kSchemaDirect);
  w.field_hash("key", key);
  w.field_unsigned("size", size);
  for (std::uint64_t p : positions) w.field_unsigned("f", p);
  w.seal_in_place();
  return out;
}

// Does not check the seal's value, only steps over it, so the caller has to verify the block
// beforehand.
std::expected<DecodedRecord, std::string> decode_record(const Block& block) {
  const base::ByteView data(block);
  // The seal slot, then the schema identifier behind its '>'.
  std::size_t cursor = sizeof kMagic;
  auto seal = qxd::read_value_view(data, cursor);
  if (!seal) return std::unexpected(seal.error().display());
  // A seal value that ends at the block's last byte leaves no room for a schema, and the step past
  // the next byte would leave the block.
  if (cursor >= block.size()) return std::unexpected("missing schema");
  ++cursor;
  auto schema = qxd::read_value_view(data, cursor);
  if (!schema) return std::unexpected(schema.error().display());
  auto text = schema->text();
  if (schema->kind() != qxd::Kind::d || !text) return std::unexpected("missing schema");

  RecordFields fields;
  // Only a node fills these two lists, with up to kFanout entries each, so the other schemas skip
  // the allocation.
  if (*text == kSchemaNode) {
    fields.ch.reserve(kFanout);
    fields.at.reserve(kFanout);
  }
  BlockFields reader(block, cursor, kRecordFieldTexts);
  // Fields that are merely absent pass this step, as every rule is optional; the builder reports
  // them by schema.
  if (auto ok = qxd::decode_record_fields(kRecordTable, reader, fields); !ok) return std::unexpected(ok.error());
  return build_record(*text, fields);
}

}  // namespace belmistrad
