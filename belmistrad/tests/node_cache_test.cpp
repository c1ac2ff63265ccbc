// Nodes kept for lookups: found only by their own position and seal.

#include <gtest/gtest.h>

#include "belmistrad/node_cache.hpp"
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
  ASSERT_NE(h.index.lookup_nodes.find(top), nullptr);
  h.index.root = ChildSlot::stored(top.pos, key_of(4242));
  EXPECT_EQ(h.lookup(key_of(7)).error(), VaultError::seal_verification());
}

}  // namespace
}  // namespace belmistrad
