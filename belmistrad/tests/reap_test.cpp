#include <gtest/gtest.h>

#include "reap.hpp"
#include "index_harness.hpp"

namespace belmistrad {
namespace {

using testing::IndexHarness;
using testing::key_of;
using testing::value_of;

VaultResult<void> reap(IndexHarness& h, std::uint64_t budget) {
  auto a = h.access();
  return reap_window(h.index, a, budget);
}

TEST(ReapWindow, NothingToCoverOrOnlyDeadBlocks) {
  IndexHarness h(64);
  const std::uint64_t reads = h.pair.primary->reads;
  ASSERT_TRUE(reap(h, 16));
  EXPECT_EQ(h.pair.primary->reads, reads);

  // Two versions of one key: the first leaf is dead after the second commits.
  ASSERT_TRUE(h.put(key_of(1), value_of(10, 1)));
  ASSERT_TRUE(h.commit());
  ASSERT_TRUE(h.put(key_of(1), value_of(10, 2)));
  ASSERT_TRUE(h.commit());
  h.place(5, Block{});  // a zeroed block further on
  h.tract.plow = 6;
  const std::uint64_t writes = h.pair.primary->writes;
  ASSERT_TRUE(reap(h, 1));  // position 0: the dead first leaf
  EXPECT_EQ(h.tract.reap, 1u);
  EXPECT_EQ(h.tract.plow, 6u);
  EXPECT_EQ(h.pair.primary->writes, writes);
  EXPECT_TRUE(h.index.fresh.empty());
}

TEST(ReapWindow, ALiveLeafMovesToThePlowKeepingItsSeal) {
  IndexHarness h(64);
  ASSERT_TRUE(h.put(key_of(1), value_of(10, 1)));  // leaf at 0, the root names it
  ASSERT_TRUE(h.commit());
  const StoredPtr old = h.index.root.pointer();
  ASSERT_TRUE(reap(h, 1));
  EXPECT_EQ(h.tract.reap, 1u);
  EXPECT_EQ(h.index.root, ChildSlot::stored(1, old.seal));
  EXPECT_EQ(h.index.fresh, (std::vector<StoredPtr>{{1, old.seal}}));
  EXPECT_EQ(h.index.retired, (std::vector<StoredPtr>{old}));
  ASSERT_TRUE(h.commit());
  EXPECT_EQ(h.live.size(), 1u);
  EXPECT_EQ(*h.lookup(key_of(1)), value_of(10, 1));
}

TEST(ReapWindow, LeavesAndTheNodeAboveThemMoveTogether) {
  IndexHarness h(64);
  ASSERT_TRUE(h.put(key_of(1), value_of(10, 1)));
  ASSERT_TRUE(h.put(key_of(2), value_of(10, 2)));
  ASSERT_TRUE(h.commit());  // leaves at 0 and 1, the node at 2
  ASSERT_TRUE(reap(h, 3));
  // Moving the leaves copied the node into the dirty table and retired its
  // block, so the node itself was not copied.
  EXPECT_TRUE(h.index.root.is_dirty());
  EXPECT_EQ(h.tract.plow, 5u);
  ASSERT_TRUE(h.commit());
  EXPECT_EQ(h.tract.plow, 6u);
  for (std::uint64_t p = 0; p < 3; ++p) EXPECT_FALSE(h.live.contains(p)) << p;
  EXPECT_EQ(h.live.size(), 3u);
  EXPECT_EQ(*h.lookup(key_of(1)), value_of(10, 1));
  EXPECT_EQ(*h.lookup(key_of(2)), value_of(10, 2));
}

TEST(ReapWindow, FurrowsMoveInOneAppendAndTheExtentIsRebuilt) {
  IndexHarness h(64);
  ASSERT_TRUE(h.put(key_of(1), value_of(9000, 1)));  // furrows 0-2, extent 3
  ASSERT_TRUE(h.put(key_of(2), value_of(10, 2)));    // leaf 4
  ASSERT_TRUE(h.commit());                           // node 5
  ASSERT_TRUE(reap(h, 2));                           // furrows 0 and 1
  // Copies at 6 and 7, the rebuilt extent at 8: runs (6, 2), (2, 1).
  auto a = h.access();
  auto leaf = h.index.locate_leaf(a, key_of(1));
  ASSERT_TRUE(leaf && *leaf);
  EXPECT_EQ((*leaf)->pos, 8u);
  auto block = read_index_block(a, **leaf);
  auto& extent = std::get<ExtentLeaf>(**block);
  EXPECT_EQ(extent.runs, (std::vector<ExtentRun>{{6, 2}, {2, 1}}));
  ASSERT_TRUE(h.commit());
  EXPECT_EQ(*h.lookup(key_of(1)), value_of(9000, 1));
  EXPECT_FALSE(h.live.contains(0));
  EXPECT_FALSE(h.live.contains(3));
  EXPECT_TRUE(h.live.contains(2));

  // A window holding the rest: furrow 2 and the old extent (dead now) and
  // what lies behind it.
  ASSERT_TRUE(reap(h, 8));
  ASSERT_TRUE(h.commit());
  EXPECT_EQ(*h.lookup(key_of(1)), value_of(9000, 1));
  EXPECT_EQ(*h.lookup(key_of(2)), value_of(10, 2));
}

TEST(ReapWindow, FurrowsOfAValueThatIsNowSmallStay) {
  IndexHarness h(64);
  ASSERT_TRUE(h.put(key_of(1), value_of(9000, 1)));
  ASSERT_TRUE(h.commit());
  // The furrows still count as in use (say, listed by an older open), but the
  // key's leaf is a lone leaf now.
  for (std::uint64_t p : {0, 1, 2}) h.furrows.insert(p);
  ASSERT_TRUE(h.put(key_of(1), value_of(10, 2)));
  ASSERT_TRUE(h.commit());
  const std::uint64_t plow = h.tract.plow;
  ASSERT_TRUE(reap(h, 3));
  EXPECT_EQ(h.tract.plow, plow);
  EXPECT_EQ(h.tract.reap, 3u);
}

TEST(ReapWindow, StrayFurrowsOfALongerOlderValueAreLeftBehind) {
  IndexHarness h(64);
  ASSERT_TRUE(h.put(key_of(1), value_of(9000, 1)));  // furrows 0-2, extent 3
  ASSERT_TRUE(h.commit());
  // Still counted in use (as an older open may list them) while the key now
  // holds a value of two furrows: the third lies beyond the new extent.
  for (std::uint64_t p : {0, 1, 2}) h.furrows.insert(p);
  ASSERT_TRUE(h.put(key_of(1), value_of(5000, 2)));
  ASSERT_TRUE(h.commit());
  ASSERT_TRUE(reap(h, 4));
  EXPECT_EQ(h.tract.reap, 4u);
  ASSERT_TRUE(h.commit());
  EXPECT_EQ(*h.lookup(key_of(1)), value_of(5000, 2));
}

TEST(ReapWindow, ALiveBlockNoPointerReachesIsRefused) {
  IndexHarness h(64);
  ASSERT_TRUE(h.put(key_of(1), value_of(10, 1)));
  ASSERT_TRUE(h.commit());
  // A sealed leaf the live map names but the index does not.
  StoredPtr stray = h.place(1, encode_lone_leaf(key_of(2), value_of(10, 2)));
  h.live[stray.pos] = stray.seal;
  h.tract.plow = 2;
  auto r = reap(h, 2);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), VaultError::corrupt("relocation repointed nothing for block at 1 \u2014 "
                                           "refusing to orphan a live block"));
  EXPECT_EQ(h.tract.reap, 0u);
}

TEST(ReapWindow, BlocksOfTheOpenTransactionCountAsLive) {
  IndexHarness h(64);
  ASSERT_TRUE(h.put(key_of(1), value_of(10, 1)));  // pending: not in the live map
  ASSERT_TRUE(reap(h, 1));
  EXPECT_EQ(h.tract.reap, 1u);
  EXPECT_EQ(h.index.root.at, 1u);  // moved, not left behind
  ASSERT_TRUE(h.commit());
  EXPECT_EQ(*h.lookup(key_of(1)), value_of(10, 1));
  EXPECT_EQ(h.live.size(), 1u);
}

}  // namespace
}  // namespace belmistrad
