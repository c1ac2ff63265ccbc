// Every record the vault stores is pinned by the digest of its 4096 bytes: the
// frame, the seal and every field's encoding must never change under a file.

#include <gtest/gtest.h>

#include <string>

#include "base/encoding.hpp"
#include "records.hpp"
#include "root_record.hpp"
#include "belmistrad/sealed_block.hpp"
#include "spine.hpp"
#include "index_harness.hpp"
#include "primitives/blake3.hpp"

namespace belmistrad {
namespace {

using testing::key_of;
using testing::value_of;

// Fills every `every`-th child slot from slot 0 and leaves the rest as make() set them: 1 fills
// all kFanout slots, 7 fills 0, 7, 14 and so on. `every` must not be 0, or the loop would never
// advance.
HamtNode node_of(std::uint32_t every) {
  HamtNode node = HamtNode::make(9, key_of(40));
  for (std::uint32_t i = 0; i < kFanout; i += every) {
    // The modulus keeps the shift below 64 bits: slot 39 gets position 2^39, slot 40 starts again
    // at 1. Positions past 32 bits make a narrowed field show up in the digest.
    node.children[i] = ChildSlot::stored(std::uint64_t{1} << (i % 40), key_of(100 + i));
  }
  return node;
}

TEST(PinnedBlocks, RecordBytesAreFixed) {
  RootRecord root{7, key_of(1), 8, 4 + 256, 4, 900, 3, 2, 1'700'000'123};
  // The last field stays empty, so both spine cases pin the encoding without that optional value.
  SpineBlock spine{70000, key_of(2), 8, 123456, key_of(3), 99, 1ull << 33, 4000, 1'700'000'456, std::nullopt};
  SpineBlock reaped = spine;
  reaped.reap = 65000;
  const std::vector<ExtentRun> runs{{10, 3}, {4000, 300}, {1ull << 40, 1}};
  // These need 1, 2, 3 and 5 bytes; cut to 32 bits, the last would become 0. Four positions match
  // the direct leaf's length below, 4 * 3927 = 15708 bytes.
  const std::vector<std::uint64_t> positions{5, 300, 70000, 1ull << 35};
  struct Case {
    std::string name;
    Block block;
    const char* digest;
  };
  const Case cases[] = {
      {"root", root.encode(), "b6ee3da4b1aef7ececcd19f4219982f0fd3c77f12465f35b3b1d86c518445145"},
      {"spine", spine.encode(), "6e99a781417ec04baf751b5ee364c591610ee7fc7133c246d9b187310acd2d11"},
      {"spine with reap", reaped.encode(), "0e48a018733de630e649514ce9f845c61f429cca8e60df0f2bf8f02dd2d43442"},
      {"full node", node_of(1).encode(), "1013047a78522559e173fd4f306c23dec1820fbdd7e658e25a07c7ad334c98b0"},
      {"sparse node", node_of(7).encode(), "2058ce50a545cb2eab0b8b66e15a64ef7e503464494d6a1a81ac0cfa867a319a"},
      {"empty node", HamtNode::make(0, key_of(5)).encode(), "9b38f8dfba336462c4ef52adb0907eec0bfa1848bc6f9324e8c0c7ab7c0d0b1a"},
      {"lone", encode_lone_leaf(key_of(6), value_of(1000, 6)), "0e05c928c21a5767ee89eaa4cdd72060b3d3bab5c780d4ab473e4ec4fac05339"},
      {"largest lone", encode_lone_leaf(key_of(7), value_of(3927, 7)), "b61cd0e05abaa6dbb0b7dfeff61446fc06bd01ce23a3b2dcfd313bd038e7f87d"},
      {"empty lone", encode_lone_leaf(key_of(8), {}), "6e545d30d14174d5179647e3ff2764045362747dafaf17c763af49a80159eb4d"},
      {"extent", ExtentLeaf::encode(key_of(9), 3 * 3927 + 5, runs).value(), "242df67c6eddf34f80f405bd856a3acacb2a2745280537d02d060ba2aad42a5e"},
      {"direct", encode_direct_leaf(key_of(10), 4 * 3927, positions), "2938b136f1a9644adc6bed1f4bdb671347c18dc9c9333bb343a0d7b4a4eaf26b"},
      {"furrow", encode_furrow_leaf(key_of(11), 300, value_of(3927, 11)), "8eba213ae3ba2699ee361ab1d8d5704525f03792308816254ffdd183782658a1"},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the loop go on, so one run names each record whose bytes
    // changed.
    EXPECT_EQ(base::to_hex(primitives::blake3(c.block)), c.digest) << c.name;
  }
}

}  // namespace
}  // namespace belmistrad
