// Blocks read from the vault's files: the seal check on any 4096 bytes, and the
// tract records, root records and spines inside a block whose seal holds. What
// decodes is written again by the engine's own encoders and decodes the same.

#include <algorithm>
#include <cstring>

#include "belmistrad/sealed_block.hpp"
#include "harness.hpp"
#include "primitives/blake3.hpp"
// The engine's own headers (belmistrad_internals).
#include "geometry.hpp"
#include "records.hpp"
#include "root_record.hpp"
#include "spine.hpp"

namespace {

using namespace belmistrad;

// Magic, the seal slot (an hp value) and '>': the frame every sealed block starts with.
constexpr std::size_t kSealAt = 8;

Block sealed_around(base::ByteView content) {
  Block block{};
  std::memcpy(block.data(), kMagic, sizeof kMagic);
  const std::uint8_t slot_head[4] = {'h', 'p', '3', 0x1F};
  std::memcpy(block.data() + 4, slot_head, sizeof slot_head);
  block[kSealedFrom - 1] = '>';
  std::copy_n(content.begin(), std::min(content.size(), kBlockSize - kSealedFrom), block.begin() + kSealedFrom);
  const auto seal = primitives::blake3(base::ByteView(block).subspan(kSealedFrom));
  std::copy(seal.begin(), seal.end(), block.begin() + kSealAt);
  return block;
}

void check_record(const Block& block) {
  auto record = decode_record(block);
  if (!record) return;
  Block again{};
  if (const auto* node = std::get_if<HamtNode>(&*record)) {
    again = node->encode();
  } else if (const auto* lone = std::get_if<LoneLeaf>(&*record)) {
    again = encode_lone_leaf(lone->key, lone->value);
  } else if (const auto* extent = std::get_if<ExtentLeaf>(&*record)) {
    auto encoded = ExtentLeaf::encode(extent->key, extent->size, extent->runs);
    fuzz::check(encoded.has_value(), "a decoded extent leaf can be written", encoded ? "" : encoded.error());
    again = *encoded;
  } else if (const auto* direct = std::get_if<DirectLeaf>(&*record)) {
    again = encode_direct_leaf(direct->key, direct->size, direct->positions);
  } else {
    const auto& furrow = std::get<FurrowLeaf>(*record);
    again = encode_furrow_leaf(furrow.key, furrow.index, furrow.payload);
  }
  fuzz::check(seal_of_block(again).has_value(), "a written record is sealed");
  auto reread = decode_record(again);
  fuzz::check(reread.has_value() && *reread == *record, "a record reads back as written");
}

void check_root(const Block& block, std::uint64_t slot) {
  auto root = read_root_slot(block, slot);
  if (!root) return;
  auto again = read_root_slot(root->encode(), slot);
  fuzz::check(again.has_value() && *again == *root, "a root record reads back as written");
}

void check_spine(const Block& block, std::uint64_t slot) {
  const SpineSlot read = read_spine_slot(block, slot, false, 0);
  const auto* spine = std::get_if<SpineBlock>(&read);
  if (!spine) return;
  const SpineSlot again = read_spine_slot(spine->encode(), slot, true, spine->ring);
  const auto* reread = std::get_if<SpineBlock>(&again);
  fuzz::check(reread && *reread == *spine, "a spine reads back as written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A mode byte and a slot byte; then either a whole block as found on disk, or
  // what follows the frame of a block whose seal is made to hold.
  fuzz::Input in(data, size);
  const bool whole = in.byte() & 1;
  const std::uint64_t slot = in.byte();
  const base::ByteView rest = in.rest();
  Block block{};
  if (whole) {
    std::copy_n(rest.begin(), std::min(rest.size(), kBlockSize), block.begin());
    if (!seal_of_block(block)) return 0;
  } else {
    block = sealed_around(rest);
    fuzz::check(seal_of_block(block).has_value(), "a block sealed here holds its seal");
  }
  check_record(block);
  check_root(block, slot % kRootSlots);
  check_spine(block, slot);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  // Each block as its content after the frame, zeros at the end trimmed.
  auto content = [](std::uint8_t slot, const Block& block) {
    base::Bytes out{0, slot};
    auto end = block.end();
    while (end != block.begin() + kSealedFrom && *(end - 1) == 0) --end;
    out.insert(out.end(), block.begin() + kSealedFrom, end);
    return out;
  };
  Key key;
  key.fill(0x3C);
  Seal seal;
  seal.fill(0x5E);
  HamtNode node = HamtNode::make(1, key);
  node.children[3] = ChildSlot::stored(17, seal);
  node.children[30] = ChildSlot::stored(4000, seal);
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
  const Block whole_block = encode_lone_leaf(key, base::as_bytes("a whole block as found"));
  base::Bytes whole{1, 0};
  whole.insert(whole.end(), whole_block.begin(), whole_block.end());
  return {
      {"node", content(0, node.encode())},
      {"lone", content(0, encode_lone_leaf(key, base::as_bytes("a value")))},
      {"extent", content(0, *ExtentLeaf::encode(key, 3 * kBlockSize, runs))},
      {"direct", content(0, encode_direct_leaf(key, 2 * kBlockSize, positions))},
      {"furrow", content(0, encode_furrow_leaf(key, 2, base::Bytes(100, 0x77)))},
      {"root", content(static_cast<std::uint8_t>(root.gen % kRootSlots), root.encode())},
      {"spine", content(static_cast<std::uint8_t>(spine.gen), spine.encode())},
      {"whole-block", whole},
  };
}

}  // namespace fuzz
