// What the index walks keep of stored blocks: found only by their own position
// and seal, and never taken in place of a pointer's check.

#include <gtest/gtest.h>

#include "node_cache.hpp"
#include "index_harness.hpp"

namespace belmistrad {
namespace {

using testing::IndexHarness;
using testing::key_of;
using testing::value_of;

TEST(NodeCache, FindsOnlyThePositionWithItsSeal) {
  NodeCache cache;
  HamtNode top = HamtNode::make(0, key_of(1));
  top.children[3] = ChildSlot::stored(77, key_of(2));
  EXPECT_EQ(cache.find({10, key_of(5)}), nullptr);
  cache.put({10, key_of(5)}, top);
  ASSERT_NE(cache.find({10, key_of(5)}), nullptr);
  EXPECT_EQ(*cache.find({10, key_of(5)}), top);
  EXPECT_EQ(cache.find({10, key_of(6)}), nullptr);
  EXPECT_EQ(cache.find({11, key_of(5)}), nullptr);
  // Another node of the same depth at the same position takes the place.
  cache.put({10, key_of(6)}, HamtNode::make(0, key_of(3)));
  EXPECT_EQ(cache.find({10, key_of(5)}), nullptr);
  ASSERT_NE(cache.find({10, key_of(6)}), nullptr);
}

// Lookups read through the cache and still refuse a pointer whose seal is not
// its block's, though the block was read before under its own seal.
TEST(NodeCache, LookupsKeepCheckingPointers) {
  IndexHarness h(4000);
  for (std::uint32_t i = 0; i < 300; ++i) ASSERT_TRUE(h.put(key_of(i), value_of(i % 7, i)));
  ASSERT_TRUE(h.commit());
  for (int round = 0; round < 2; ++round) {
    for (std::uint32_t i = 0; i < 300; i += 7) EXPECT_EQ(*h.lookup(key_of(i)), value_of(i % 7, i));
    EXPECT_EQ(*h.lookup(key_of(1000)), std::nullopt);
  }
  const StoredPtr top = h.index.root.pointer();
  ASSERT_NE(h.index.node_cache.find(top), nullptr);
  h.index.root = ChildSlot::stored(top.pos, key_of(4242));
  EXPECT_EQ(h.lookup(key_of(7)).error(), VaultError::seal_verification());
}

TEST(LeafKeyCache, FindsOnlyThePositionWithItsSealUntilForgotten) {
  LeafKeyCache cache;
  EXPECT_EQ(cache.find({10, key_of(5)}), nullptr);
  cache.put({10, key_of(5)}, key_of(1));
  ASSERT_NE(cache.find({10, key_of(5)}), nullptr);
  EXPECT_EQ(*cache.find({10, key_of(5)}), key_of(1));
  EXPECT_EQ(cache.find({10, key_of(6)}), nullptr);
  EXPECT_EQ(cache.find({11, key_of(5)}), nullptr);
  // Positions a lap of slots apart share a slot: the newer one holds it.
  cache.put({10 + LeafKeyCache::kSlots, key_of(7)}, key_of(2));
  EXPECT_EQ(cache.find({10, key_of(5)}), nullptr);
  EXPECT_EQ(*cache.find({10 + LeafKeyCache::kSlots, key_of(7)}), key_of(2));
  cache.put({11, key_of(8)}, key_of(3));
  cache.forget(11);
  EXPECT_EQ(cache.find({11, key_of(8)}), nullptr);
  EXPECT_NE(cache.find({10 + LeafKeyCache::kSlots, key_of(7)}), nullptr);
}

// Replacing values this index wrote reads no committed block: the nodes the
// flush wrote and the keys of the leaves the puts wrote are known. (The only
// reads are the read-backs of the new leaves.)
TEST(NodeCache, PutsOverLeavesOfTheSessionReadNoCommittedBlock) {
  IndexHarness h(4000);
  for (std::uint32_t i = 0; i < 300; ++i) ASSERT_TRUE(h.put(key_of(i), value_of(i % 7, i)));
  ASSERT_TRUE(h.commit());
  const std::uint64_t committed_plow = h.tract.plow;
  for (auto& disk : {h.pair.primary, h.pair.secondary}) disk->journaling = true;
  for (std::uint32_t i = 0; i < 300; ++i) ASSERT_TRUE(h.put(key_of(i), value_of(9, i + 1)));
  for (auto& disk : {h.pair.primary, h.pair.secondary}) {
    for (const MemoryDisk::Event& e : disk->journal) {
      if (e.call == MemoryDisk::Call::read) {
        EXPECT_GE(e.block, IndexHarness::kStart + committed_plow) << "read of committed block";
      }
    }
  }
  // Every old leaf and every node copied was booked as retired.
  EXPECT_GE(h.index.retired.size(), 300u);
  ASSERT_TRUE(h.commit());
  for (std::uint32_t i = 0; i < 300; ++i) EXPECT_EQ(*h.lookup(key_of(i)), value_of(9, i + 1));
}

// Puts, locates and deletes walk through the caches too, and still refuse a
// pointer whose seal is not its block's.
TEST(NodeCache, ChangingWalksKeepCheckingPointers) {
  IndexHarness h(4000);
  for (std::uint32_t i = 0; i < 300; ++i) ASSERT_TRUE(h.put(key_of(i), value_of(i % 7, i)));
  ASSERT_TRUE(h.commit());
  ASSERT_TRUE(h.put(key_of(3), value_of(5, 1)));
  ASSERT_TRUE(h.commit());
  const StoredPtr top = h.index.root.pointer();
  ASSERT_NE(h.index.node_cache.find(top), nullptr);
  h.index.root = ChildSlot::stored(top.pos, key_of(4242));
  EXPECT_EQ(h.put(key_of(7), value_of(3, 3)).error(), VaultError::seal_verification());
  EXPECT_EQ(h.remove(key_of(8)).error(), VaultError::seal_verification());
  auto a = h.access();
  EXPECT_EQ(h.index.locate_leaf(a, key_of(9)).error(), VaultError::seal_verification());
  h.index.root = ChildSlot::stored(top);
  EXPECT_TRUE(h.put(key_of(7), value_of(3, 3)));
  EXPECT_EQ(*h.lookup(key_of(7)), value_of(3, 3));
}

}  // namespace
}  // namespace belmistrad
