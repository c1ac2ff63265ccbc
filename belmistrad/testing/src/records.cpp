/*
 * Wraps the engine's encoders and decoders so that outside code can classify a block, get blocks
 * of known content and test that a decoded record survives being written again. Each round trip
 * decodes a block, encodes the result, decodes that and compares the two decoded values. Tract
 * records tell their own kind, while roots and spines are read against the slot they are said to
 * lie in.
 */
#include "belmistrad/testing/records.hpp"

#include <variant>

#include "belmistrad/sealed_block.hpp"
#include "geometry.hpp"
#include "records.hpp"
#include "root_record.hpp"
#include "spine.hpp"

namespace belmistrad::testing {

// The public header repeats two of the engine's constants, so a change in the engine stops the
// build here instead of letting callers use wrong slot bounds.
static_assert(kNodeChildren == kFanout);
static_assert(kRootSlotCount == kRootSlots);

std::optional<RecordKind> record_kind(const Block& block) {
  auto record = decode_record(block);
  if (!record) return std::nullopt;
  if (std::holds_alternative<HamtNode>(*record)) return RecordKind::node;
  if (std::holds_alternative<LoneLeaf>(*record)) return RecordKind::lone_leaf;
  if (std::holds_alternative<ExtentLeaf>(*record)) return RecordKind::extent_leaf;
  if (std::holds_alternative<DirectLeaf>(*record)) return RecordKind::direct_leaf;
  // The tests above leave only the furrow; a further alternative in DecodedRecord would be
  // reported as one until it gets its own test.
  return RecordKind::furrow;
}

Block lone_leaf_block(const Key& key, base::ByteView value) { return encode_lone_leaf(key, value); }

Block node_block(std::uint8_t depth, const Key& route, std::span<const NodeChild> children) {
  HamtNode node = HamtNode::make(depth, route);
  // If two children name the same slot, the later one stays.
  for (const NodeChild& c : children) node.children.at(c.slot) = ChildSlot::stored(c.pos, c.seal);
  return node.encode();
}

std::vector<SampleBlock> sample_blocks() {
  Key key;
  key.fill(0x3C);
  Seal seal;
  seal.fill(0x5E);
  const NodeChild children[] = {{3, 17, seal}, {30, 4000, seal}};
  const std::vector<ExtentRun> runs{{10, 3}, {40, 1}};
  const std::vector<std::uint64_t> positions{5, 6, 9};
  RootRecord root;
  root.gen = 5;
  root.ring = 8;
  root.at = 4;
  root.band = 2;
  root.stay = 3;
  root.time = 1'700'000'000;
  SpineBlock spine;
  spine.gen = 9;
  spine.prev = seal;
  spine.ring = 8;
  spine.tract = 4096;
  spine.hamt = seal;
  spine.hamtat = 12;
  spine.plow = 30;
  spine.live = 7;
  spine.time = 1'700'000'000;
  spine.reap = 2;
  // The spine can use its gen as its slot because 9 lies below the 256 slots of a ring with
  // exponent 8.
  return {
      {"node", 0, node_block(1, key, children)},
      {"lone", 0, encode_lone_leaf(key, base::as_bytes("a value"))},
      {"extent", 0, *ExtentLeaf::encode(key, 3 * kBlockSize, runs)},
      {"direct", 0, encode_direct_leaf(key, 2 * kBlockSize, positions)},
      {"furrow", 0, encode_furrow_leaf(key, 2, base::Bytes(100, 0x77))},
      {"root", root_slot(root.gen), root.encode()},
      {"spine", spine.gen, spine.encode()},
  };
}

namespace {

// Sets written to false only when the extent encoder refuses; the empty block returned then is a
// filler that the caller must not judge.
Block encode_again(const DecodedRecord& record, bool& written) {
  written = true;
  if (const auto* node = std::get_if<HamtNode>(&record)) return node->encode();
  if (const auto* lone = std::get_if<LoneLeaf>(&record)) return encode_lone_leaf(lone->key, lone->value);
  if (const auto* extent = std::get_if<ExtentLeaf>(&record)) {
    auto encoded = ExtentLeaf::encode(extent->key, extent->size, extent->runs);
    written = encoded.has_value();
    return encoded ? *encoded : Block{};
  }
  if (const auto* direct = std::get_if<DirectLeaf>(&record)) {
    return encode_direct_leaf(direct->key, direct->size, direct->positions);
  }
  const auto& furrow = std::get<FurrowLeaf>(record);
  return encode_furrow_leaf(furrow.key, furrow.index, furrow.payload);
}

}  // namespace

RoundTrip record_round_trip(const Block& block) {
  auto record = decode_record(block);
  if (!record) return RoundTrip::not_read;
  bool written = false;
  const Block again = encode_again(*record, written);
  if (!written) return RoundTrip::unwritable;
  if (!seal_of_block(again)) return RoundTrip::unsealed;
  auto reread = decode_record(again);
  // Decoded values are compared, not bytes, so two encodings that decode alike count as the same.
  return reread && *reread == *record ? RoundTrip::same : RoundTrip::changed;
}

RoundTrip root_round_trip(const Block& block, std::uint64_t slot) {
  auto root = read_root_slot(block, slot);
  if (!root) return RoundTrip::not_read;
  auto again = read_root_slot(root->encode(), slot);
  return again && *again == *root ? RoundTrip::same : RoundTrip::changed;
}

RoundTrip spine_round_trip(const Block& block, std::uint64_t slot) {
  const SpineSlot read = read_spine_slot(block, slot, false, 0);
  const auto* spine = std::get_if<SpineBlock>(&read);
  if (!spine) return RoundTrip::not_read;
  // The second read expects the ring that was just decoded; the first had no ring to hold it to.
  const SpineSlot again = read_spine_slot(spine->encode(), slot, true, spine->ring);
  const auto* reread = std::get_if<SpineBlock>(&again);
  return reread && *reread == *spine ? RoundTrip::same : RoundTrip::changed;
}

}  // namespace belmistrad::testing
