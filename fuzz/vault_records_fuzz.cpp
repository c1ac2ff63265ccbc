// Blocks read from the vault's files: the seal check on any 4096 bytes, and the
// tract records, root records and spines inside a block whose seal holds. What
// decodes is written again by the engine's own encoders and decodes the same.

#include <algorithm>
#include <cstring>

#include "belmistrad/sealed_block.hpp"
#include "belmistrad/testing/records.hpp"
#include "harness.hpp"
#include "primitives/blake3.hpp"

namespace {

using namespace belmistrad;
namespace bt = belmistrad::testing;
using bt::RoundTrip;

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
  const RoundTrip r = bt::record_round_trip(block);
  if (r == RoundTrip::not_read) return;
  fuzz::check(r != RoundTrip::unwritable, "a decoded extent leaf can be written");
  fuzz::check(r != RoundTrip::unsealed, "a written record is sealed");
  fuzz::check(r == RoundTrip::same, "a record reads back as written");
}

void check_root(const Block& block, std::uint64_t slot) {
  const RoundTrip r = bt::root_round_trip(block, slot);
  fuzz::check(r == RoundTrip::not_read || r == RoundTrip::same, "a root record reads back as written");
}

void check_spine(const Block& block, std::uint64_t slot) {
  const RoundTrip r = bt::spine_round_trip(block, slot);
  fuzz::check(r == RoundTrip::not_read || r == RoundTrip::same, "a spine reads back as written");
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
  check_root(block, slot % bt::kRootSlotCount);
  check_spine(block, slot);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  // Each block as its content after the frame, zeros at the end trimmed.
  auto content = [](std::uint64_t slot, const Block& block) {
    base::Bytes out{0, static_cast<std::uint8_t>(slot)};
    auto end = block.end();
    while (end != block.begin() + kSealedFrom && *(end - 1) == 0) --end;
    out.insert(out.end(), block.begin() + kSealedFrom, end);
    return out;
  };
  std::vector<Seed> out;
  for (const bt::SampleBlock& sample : bt::sample_blocks()) {
    out.push_back({sample.name, content(sample.slot, sample.block)});
  }
  Key key;
  key.fill(0x3C);
  const Block whole_block = bt::lone_leaf_block(key, base::as_bytes("a whole block as found"));
  base::Bytes whole{1, 0};
  whole.insert(whole.end(), whole_block.begin(), whole_block.end());
  out.push_back({"whole-block", whole});
  return out;
}

}  // namespace fuzz
