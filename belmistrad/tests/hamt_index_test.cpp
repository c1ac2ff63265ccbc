/*
 * Drives the trie index through a harness that joins it to a mirror and a tract, and checks both
 * the values read back and the exact blocks used. A put writes the value's blocks to the tract at
 * once and keeps changed nodes in memory as dirty; a flush or commit writes those nodes and leaves
 * the root a stored pointer. Literal positions rest on a new harness appending from block 0 upward
 * unless a test moves plow, so another put or a different value size shifts the numbers checked
 * after it. The damage tests place hand-made blocks and set the root to them, then compare the
 * errors of lookup, locate_leaf and put with what the walks report.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/testing/sandbox.hpp"
#include "hamt_walk.hpp"
#include "index_harness.hpp"

namespace belmistrad {
namespace {

using testing::IndexHarness;
using testing::key_of;
using testing::value_of;

// Decoded record of a stored pointer, read straight from the primary.
DecodedRecord record_at(IndexHarness& h, const StoredPtr& p) {
  auto a = h.access();
  auto r = read_index_block(a, p);
  EXPECT_TRUE(r && *r);
  return **r;
}

// One key needs no node, because the root slot points straight at its leaf. The second key forces
// a node at depth 0, which stays dirty in memory although both leaves are already in the tract.
TEST(HamtIndex, EmptyThenLeafAtRootThenSplit) {
  IndexHarness h(64);
  EXPECT_EQ(*h.lookup(key_of(1)), std::nullopt);
  auto a = h.access();
  EXPECT_EQ(*h.index.locate_leaf(a, key_of(1)), std::nullopt);

  ASSERT_TRUE(h.put(key_of(1), value_of(10, 1)));
  ASSERT_TRUE(h.index.root.is_stored());
  EXPECT_TRUE(h.index.nodes.empty());
  EXPECT_TRUE(std::holds_alternative<LoneLeaf>(record_at(h, h.index.root.pointer())));

  ASSERT_TRUE(h.put(key_of(2), value_of(20, 2)));
  ASSERT_TRUE(h.index.root.is_dirty());
  // In a dirty slot `at` indexes the nodes vector; in a stored slot the same field is a block
  // position in the tract.
  EXPECT_EQ(h.index.nodes[h.index.root.at].depth, 0u);
  EXPECT_EQ(*h.lookup(key_of(1)), value_of(10, 1));
  EXPECT_EQ(*h.lookup(key_of(2)), value_of(20, 2));
}

// The map `want` mirrors each change, so the index can be compared with it while its nodes are
// still in memory, and again after they are written and read back.
TEST(HamtIndex, PutLookupDeleteInOneTransactionThenFlush) {
  IndexHarness h(4096);
  std::map<std::uint32_t, base::Bytes> want;
  for (std::uint32_t i = 0; i < 300; ++i) {
    // Every seventh value takes two furrows and an extent. Key 50 gets zero bytes and survives the
    // removals, so an empty value must still read as present and not as a missing key.
    want[i] = value_of(i % 7 == 0 ? 5000 : i % 50, i);
    ASSERT_TRUE(h.put(key_of(i), want[i])) << i;
  }
  for (std::uint32_t i = 0; i < 300; i += 3) {
    ASSERT_TRUE(*h.remove(key_of(i)));
    want.erase(i);
  }
  ASSERT_TRUE(h.put(key_of(1), value_of(77, 9)));
  want[1] = value_of(77, 9);
  EXPECT_FALSE(*h.remove(key_of(0)));  // already gone
  for (std::uint32_t i = 0; i < 300; ++i) {
    auto got = h.lookup(key_of(i));
    ASSERT_TRUE(got);
    if (want.contains(i)) {
      EXPECT_EQ(*got, want[i]) << i;
    } else {
      EXPECT_EQ(*got, std::nullopt) << i;
    }
  }

  // Entries of fresh past this count come from the flush alone; those before it are blocks the
  // puts appended.
  const std::size_t fresh_before = h.index.fresh.size();
  auto a = h.access();
  // The flush hands back the pointer of the written top node, and the root is set from it here.
  // Until then the root slot still names the dirty node.
  auto top = h.index.flush_node(a, h.index.root.at);
  ASSERT_TRUE(top);
  h.index.root = ChildSlot::stored(*top);
  // Children went out before their parents: every node written names only
  // blocks written earlier (or stored before the transaction).
  std::map<std::uint64_t, std::size_t> order;
  // The index within fresh serves as the write time, since blocks are listed there in the order
  // they were appended.
  for (std::size_t i = 0; i < h.index.fresh.size(); ++i) order[h.index.fresh[i].pos] = i;
  for (std::size_t i = fresh_before; i < h.index.fresh.size(); ++i) {
    auto rec = record_at(h, h.index.fresh[i]);
    // std::get throws on any other record type, so this also checks that the flush appended
    // nothing but nodes.
    const auto& node = std::get<HamtNode>(rec);
    for (const ChildSlot& c : node.children) {
      EXPECT_FALSE(c.is_dirty());
      if (c.is_stored() && order.contains(c.at)) {
        EXPECT_LT(order[c.at], i);
      }
    }
  }
  EXPECT_EQ(h.index.fresh.back(), *top);
  ASSERT_TRUE(h.commit());

  // A fresh index over the committed root sees the same values.
  HamtIndex reopened(h.index.root);
  // The swapped-in index starts with just the root pointer, so lookups have to read nodes from the
  // tract and cannot be answered from the ones built above.
  std::swap(h.index, reopened);
  for (std::uint32_t i = 0; i < 300; ++i) {
    auto got = h.lookup(key_of(i));
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->has_value(), want.contains(i)) << i;
    if (want.contains(i)) {
      EXPECT_EQ(**got, want[i]);
    }
  }
  // The live map holds exactly what the walk reaches.
  auto walk = collect_reachable(*h.mirror, h.tract.start, h.tract.length, h.index.root.pointer());
  ASSERT_TRUE(walk);
  std::set<std::uint64_t> reached;
  for (const auto& p : walk->reachable) reached.insert(p.pos);
  std::set<std::uint64_t> live;
  for (const auto& [pos, seal] : h.live) live.insert(pos);
  // Equality checks both directions: a live block the walk misses would be space held for nothing,
  // and a reached block missing from live would be one the index still needs.
  EXPECT_EQ(reached, live);
}

TEST(HamtIndex, ValueSizesAroundOneBlock) {
  struct Case {
    std::size_t size;
    std::size_t blocks;  // appended for the value
  };
  // One block carries up to 3927 value bytes. 3928 bytes need two furrows plus the extent that
  // lists them, so 3 blocks; 3927 * 3 + 5 bytes need four furrows plus the extent, so 5.
  for (Case c : {Case{0, 1}, Case{3927, 1}, Case{3928, 3}, Case{3927 * 3 + 5, 5}}) {
    IndexHarness h(64);
    ASSERT_TRUE(h.put(key_of(1), value_of(c.size, 3)));
    EXPECT_EQ(h.tract.plow, c.blocks) << c.size;
    EXPECT_EQ(h.index.fresh.size(), c.blocks);
    EXPECT_EQ(*h.lookup(key_of(1)), value_of(c.size, 3)) << c.size;
    auto leaf = record_at(h, h.index.root.pointer());
    if (c.size <= 3927) {
      EXPECT_EQ(std::get<LoneLeaf>(leaf).value.size(), c.size);
    } else {
      const auto& extent = std::get<ExtentLeaf>(leaf);
      EXPECT_EQ(extent.size, c.size);
      EXPECT_EQ(extent.runs, (std::vector<ExtentRun>{{0, c.blocks - 1}}));
      // The extent is the last block appended, at blocks - 1, so the last furrow sits just before
      // it. For 3928 bytes that is block 1 with 1 byte; for the largest case it is block 3 with 5
      // bytes.
      auto last = record_at(h, {c.blocks - 2, h.index.fresh[c.blocks - 2].seal});
      EXPECT_EQ(std::get<FurrowLeaf>(last).payload.size(), c.size - 3927 * (c.blocks - 2));
    }
  }
}

TEST(HamtIndex, ALargeValueAcrossTheTractEndHasTwoRuns) {
  IndexHarness h(10);
  // Plow and reap move together so that the tract counts as empty while appending starts near its
  // end.
  h.tract.plow = 8;
  h.tract.reap = 8;
  // The furrows take blocks 8 and 9, the last two, and only the extent wraps to block 0, so a
  // single run is enough.
  ASSERT_TRUE(h.put(key_of(1), value_of(3928, 1)));
  EXPECT_EQ(std::get<ExtentLeaf>(record_at(h, h.index.root.pointer())).runs,
            (std::vector<ExtentRun>{{8, 2}}));
  // Furrows at 9, 0, 1 wrap past the end.
  IndexHarness w(10);
  w.tract.plow = 9;
  w.tract.reap = 9;
  // 7855 bytes is one more than two furrows hold. The third furrow makes the run break at the
  // tract's end: one block at 9, then two from 0.
  ASSERT_TRUE(w.put(key_of(1), value_of(3928 + 3927, 1)));
  EXPECT_EQ(std::get<ExtentLeaf>(record_at(w, w.index.root.pointer())).runs,
            (std::vector<ExtentRun>{{9, 1}, {0, 2}}));
  EXPECT_EQ(*w.lookup(key_of(1)), value_of(3928 + 3927, 1));
}

// A digit is 5 bits, so 51 digits cover 255 of the key's 256 bits and the last bit is alone in the
// digit at depth 51. Keys that differ only there share a path through 52 nodes, depths 0 to 51.
TEST(HamtIndex, KeysDifferingInTheLastBitChainDownToDepth51) {
  IndexHarness h(256);
  Key a = key_of(5);
  Key b = a;
  a[31] &= 0xFE;
  b[31] |= 0x01;
  ASSERT_TRUE(h.put(a, value_of(3, 1)));
  ASSERT_TRUE(h.put(b, value_of(4, 2)));
  ASSERT_EQ(h.index.nodes.size(), 52u);
  const HamtNode* deepest = nullptr;
  for (const auto& n : h.index.nodes) {
    if (n.depth == 51) deepest = &n;
  }
  ASSERT_NE(deepest, nullptr);
  // The lone last bit is the top bit of its 5-bit digit, with zeros below it, so the two keys land
  // in slots 0 and 16 and not in 0 and 1.
  EXPECT_EQ(deepest->presence(), (1u << 0) | (1u << 16));
  EXPECT_EQ(*h.lookup(a), value_of(3, 1));
  EXPECT_EQ(*h.lookup(b), value_of(4, 2));
  ASSERT_TRUE(h.commit());
  EXPECT_EQ(*h.lookup(b), value_of(4, 2));

  // Keys apart in the first digit: one node.
  IndexHarness one(16);
  Key c{}, d{};
  // The top bit of the first byte is the top bit of digit 0, which gives 16 against 0, so the root
  // node already separates the two keys.
  d[0] = 0x80;
  ASSERT_TRUE(one.put(c, {}));
  ASSERT_TRUE(one.put(d, {}));
  EXPECT_EQ(one.index.nodes.size(), 1u);
}

TEST(HamtIndex, PuttingAKeyAgainRetiresTheOldLeafAndItsFurrows) {
  IndexHarness h(64);
  ASSERT_TRUE(h.put(key_of(1), value_of(8000, 1)));  // furrows 0-2, extent 3
  ASSERT_TRUE(h.put(key_of(2), value_of(10, 2)));
  ASSERT_TRUE(h.commit());
  const std::size_t nodes_before = h.index.nodes.size();
  // Key 2's leaf went to block 4 and the commit wrote the root node to block 5. Block 4 must not
  // be retired here, since the new root still names it.
  ASSERT_TRUE(h.put(key_of(1), value_of(20, 3)));
  std::set<std::uint64_t> retired;
  for (const auto& p : h.index.retired) retired.insert(p.pos);
  // The root node (5), the extent (3) and its three furrows.
  EXPECT_EQ(retired, (std::set<std::uint64_t>{0, 1, 2, 3, 5}));
  EXPECT_EQ(h.index.nodes.size(), nodes_before + 1);  // copied, not split
  EXPECT_EQ(*h.lookup(key_of(1)), value_of(20, 3));
}

// Removing the last key of a node does not collapse it: the root stays a stored node with no
// children. A root that is itself a leaf has no node to keep, so it becomes empty.
TEST(HamtIndex, DeletingEveryKeyLeavesEmptyNodes) {
  IndexHarness h(64);
  for (std::uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(h.put(key_of(i), value_of(5, i)));
  ASSERT_TRUE(h.commit());
  for (std::uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(*h.remove(key_of(i)));
  ASSERT_TRUE(h.commit());
  ASSERT_TRUE(h.index.root.is_stored());
  EXPECT_EQ(std::get<HamtNode>(record_at(h, h.index.root.pointer())).presence(), 0u);
  EXPECT_EQ(*h.lookup(key_of(3)), std::nullopt);

  IndexHarness lone(16);
  ASSERT_TRUE(lone.put(key_of(1), value_of(5, 1)));
  ASSERT_TRUE(lone.commit());
  ASSERT_TRUE(*lone.remove(key_of(1)));
  EXPECT_TRUE(lone.index.root.is_empty());
}

// A put that fails must change neither the root nor the fresh and retired lists, or a later commit
// would act on blocks that belong to no value.
TEST(HamtIndex, AFailedPutLeavesTheIndexAsItWas) {
  IndexHarness h(8);
  ASSERT_TRUE(h.put(key_of(1), value_of(5, 1)));
  ASSERT_TRUE(h.put(key_of(2), value_of(5, 2)));
  const ChildSlot root = h.index.root;
  const auto fresh = h.index.fresh;
  auto r = h.put(key_of(3), value_of(3927 * 7, 3));  // 7 furrows, 6 blocks free
  EXPECT_EQ(r.error(), VaultError::tract_full());
  EXPECT_EQ(h.index.root, root);
  EXPECT_EQ(h.index.fresh, fresh);
  EXPECT_TRUE(h.index.retired.empty());

  // The extent cannot be appended after its furrows: those stay as dead space.
  IndexHarness g(8);
  // The fence lets the two furrows into blocks 0 and 1 and refuses the extent at block 2. Plow
  // stays at 2, but fresh must not list the furrows because nothing names them.
  g.tract.fence = 2;
  EXPECT_EQ(g.put(key_of(1), value_of(3928, 1)).error(), VaultError::rollback_fence(2));
  EXPECT_EQ(g.tract.plow, 2u);
  EXPECT_TRUE(g.index.fresh.empty());
  EXPECT_TRUE(g.index.root.is_empty());
}

TEST(HamtIndex, ReplaceLeafRepointsOrRefuses) {
  IndexHarness h(64);
  for (std::uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(h.put(key_of(i), value_of(5, i)));
  ASSERT_TRUE(h.commit());
  auto a = h.access();
  StoredPtr old_ptr = **h.index.locate_leaf(a, key_of(2));
  // The copy holds the same key and value, placed by hand beyond the blocks appended so far, so
  // only its position tells it from the old leaf.
  StoredPtr copy = h.place(40, encode_lone_leaf(key_of(2), value_of(5, 2)));
  ASSERT_TRUE(h.index.replace_leaf(a, key_of(2), old_ptr, copy));
  EXPECT_EQ(**h.index.locate_leaf(a, key_of(2)), copy);
  EXPECT_EQ(h.index.repoints, 1u);
  // The slot names the copy by now, so the old pointer matches nothing. That has to be an error,
  // because a silent success would leave the caller's new leaf unreferenced.
  auto none = h.index.replace_leaf(a, key_of(2), old_ptr, copy);
  EXPECT_EQ(none.error(),
            VaultError::corrupt("leaf replacement repointed nothing \u2014 refusing to orphan the "
                                "rebuilt extent"));
}

// A direct leaf lists the position of each furrow instead of runs.
TEST(HamtIndex, DirectLeavesReadLikeExtentsAndAreReplaced) {
  IndexHarness h(64);
  const Key k = key_of(7);
  base::Bytes v = value_of(5000, 4);
  h.place(10, encode_furrow_leaf(k, 0, base::ByteView(v).first(3927)));
  h.place(3, encode_furrow_leaf(k, 1, base::ByteView(v).subspan(3927)));
  // Order in this list is furrow order, not position order: the first 3927 bytes lie at block 10
  // and the remaining 1073 at block 3.
  std::vector<std::uint64_t> positions{10, 3};
  StoredPtr leaf = h.place(20, encode_direct_leaf(k, v.size(), positions));
  h.index.root = ChildSlot::stored(leaf);
  // The placed blocks did not move plow, so it is set past them; otherwise the put below would
  // append over the furrows it is meant to retire.
  h.tract.plow = h.tract.reap = 30;
  EXPECT_EQ(*h.lookup(k), v);
  ASSERT_TRUE(h.put(k, value_of(4, 1)));
  std::set<std::uint64_t> retired;
  for (const auto& p : h.index.retired) retired.insert(p.pos);
  EXPECT_EQ(retired, (std::set<std::uint64_t>{20, 10, 3}));
}

// Crafted and damaged indexes.

TEST(HamtIndexDamage, BlankTargetsAreAbsentAndReplaced) {
  IndexHarness h(64);
  h.index.root = ChildSlot::stored(5, Seal{1});  // block 5 is all zeros
  EXPECT_EQ(*h.lookup(key_of(1)), std::nullopt);
  auto walk = open_walk(*h.mirror, h.tract.start, h.tract.length, h.index.root.pointer());
  ASSERT_TRUE(walk);
  ASSERT_EQ(walk->stale.size(), 1u);
  EXPECT_EQ(walk->stale[0], (StalePointer{5, Seal{1}, Key{}}));
  ASSERT_TRUE(h.put(key_of(1), value_of(3, 3)));
  EXPECT_TRUE(h.index.root.is_stored());
  // The blank block held no record, so replacing the pointer to it leaves nothing to retire.
  EXPECT_TRUE(h.index.retired.empty());
}

TEST(HamtIndexDamage, WrongSealsFurrowsAndMismatchedChunks) {
  IndexHarness h(64);
  ASSERT_TRUE(h.put(key_of(1), value_of(9000, 1)));  // furrows 0, 1, 2; extent 3
  ASSERT_TRUE(h.put(key_of(2), value_of(10, 2)));
  ASSERT_TRUE(h.commit());
  auto a = h.access();

  // A pointer whose seal differs from its target's.
  HamtIndex wrong(ChildSlot::stored(3, Seal{9}));
  EXPECT_EQ(wrong.lookup(a, key_of(1)).error(), VaultError::seal_verification());
  // The repair walk succeeds where the lookup fails: it records the bad pointer as dangling and
  // returns the list.
  auto repair = repair_walk(*h.mirror, h.tract.start, h.tract.length, {3, Seal{9}});
  ASSERT_TRUE(repair);
  ASSERT_EQ(repair->dangling.size(), 1u);
  EXPECT_EQ(repair->dangling[0].message,
            "target reused: sealed block does not match the pointer hash");

  // A slot naming a furrow.
  StoredPtr furrow{0, h.live.at(0)};
  HamtIndex via_furrow(ChildSlot::stored(furrow));
  EXPECT_EQ(via_furrow.lookup(a, key_of(1)).error(),
            VaultError::corrupt("furrow reached via index walk"));
  EXPECT_EQ(via_furrow.locate_leaf(a, key_of(1)).error(),
            VaultError::corrupt("furrow in index position"));
  EXPECT_EQ(via_furrow.put(a, key_of(1), value_of(1, 1)).error(),
            VaultError::corrupt("furrow in index position"));
  auto furrow_walk = repair_walk(*h.mirror, h.tract.start, h.tract.length, furrow);
  ASSERT_EQ(furrow_walk->dangling.size(), 1u);
  EXPECT_EQ(furrow_walk->dangling[0].message, "furrow block in index position");

  // The second furrow carries index 2, or belongs to another key.
  for (bool other_key : {false, true}) {
    // Exactly one field is wrong in each round: first the index, 2 instead of 1, then the owner.
    // The extent lists furrows by position without their seals, so a validly sealed furrow is
    // caught by its owner and index.
    h.place(1, encode_furrow_leaf(other_key ? key_of(9) : key_of(1), other_key ? 1 : 2,
                                  base::ByteView(value_of(9000, 1)).subspan(3927, 3927)));
    EXPECT_EQ(h.lookup(key_of(1)).error(), VaultError::corrupt("furrow 1 mismatched owner/index"));
  }
  auto lost = repair_walk(*h.mirror, h.tract.start, h.tract.length, h.index.root.pointer());
  ASSERT_TRUE(lost);
  ASSERT_EQ(lost->dangling.size(), 1u);
  EXPECT_EQ(lost->dangling[0].message, "furrow 1 @1 lost (unsealed/foreign/mismatched owner)");
  EXPECT_EQ(lost->dangling[0].key, key_of(1));
  // The reported position is the extent at block 3, the leaf that can no longer be read whole,
  // while the message names the furrow at block 1.
  EXPECT_EQ(lost->dangling[0].pos, 3u);

  // A blank block in an index slot reads as absent, but a blank furrow is an error, because the
  // extent promises data there.
  h.place(1, Block{});
  EXPECT_EQ(h.lookup(key_of(1)).error(), VaultError::corrupt("furrow 1 unsealed"));
  h.place(1, encode_lone_leaf(key_of(1), {}));
  EXPECT_EQ(h.lookup(key_of(1)).error(), VaultError::corrupt("furrow 1 wrong schema"));
  // Changing a byte after encoding breaks the block's own seal, so the block itself is reported as
  // unsealed.
  Block torn = encode_lone_leaf(key_of(1), {});
  torn[200] = 1;
  StoredPtr torn_ptr = h.place(30, torn);
  HamtIndex unsealed(ChildSlot::stored(torn_ptr));
  EXPECT_EQ(unsealed.lookup(a, key_of(1)).error(),
            VaultError::corrupt("unsealed block at tract lba 30"));
}

TEST(HamtIndexDamage, CraftedChainsBelowDepth51AreRefused) {
  IndexHarness h(128);
  const Key k{};
  // 53 nodes, each naming the next at digit 0: a validly sealed chain that
  // would route past the key's last bit.
  StoredPtr below = h.place(100, encode_lone_leaf(key_of(1), {}));
  // The chain is built from the bottom up because a parent's bytes include the seal of its child,
  // which is known only once the child is encoded.
  for (int depth = 52; depth >= 0; --depth) {
    HamtNode n = HamtNode::make(static_cast<std::uint8_t>(depth), k);
    n.children[0] = ChildSlot::stored(below);
    below = h.place(static_cast<std::uint64_t>(depth), n.encode());
  }
  h.index.root = ChildSlot::stored(below);
  h.tract.plow = h.tract.reap = 101;
  const VaultError deep = VaultError::corrupt("index deeper than 51 levels");
  EXPECT_EQ(h.lookup(k).error(), deep);
  auto a = h.access();
  EXPECT_EQ(h.index.locate_leaf(a, k).error(), deep);
  EXPECT_EQ(h.put(k, value_of(1, 1)).error(), deep);
  EXPECT_EQ(collect_reachable(*h.mirror, h.tract.start, h.tract.length, below).error(), deep);
  auto repair = repair_walk(*h.mirror, h.tract.start, h.tract.length, below);
  ASSERT_TRUE(repair);
  ASSERT_EQ(repair->dangling.size(), 1u);
  EXPECT_EQ(repair->dangling[0].message, "index deeper than 51 levels");
  // Nodes at depths 0 to 51 count as reached; the one at depth 52 is the dangling entry.
  EXPECT_EQ(repair->reachable.size(), 52u);
}

// With 41 levels of 32 equal slots there are 32^41 paths to the leaf, so a walk that followed
// every path would not finish. Meeting a node a second time is refused as corrupt.
TEST(HamtIndexDamage, SharedNodesAreNotWalkedTwice) {
  IndexHarness h(128);
  StoredPtr leaf = h.place(100, encode_lone_leaf(key_of(1), {}));
  // Each level names the level below 32 times over.
  StoredPtr below = leaf;
  for (int depth = 40; depth >= 0; --depth) {
    HamtNode n = HamtNode::make(static_cast<std::uint8_t>(depth), Key{});
    for (auto& c : n.children) c = ChildSlot::stored(below);
    below = h.place(static_cast<std::uint64_t>(depth), n.encode());
  }
  auto walk = open_walk(*h.mirror, h.tract.start, h.tract.length, below);
  EXPECT_EQ(walk.error(), VaultError::corrupt("index node reached twice"));
}

TEST(HamtIndexDamage, HugeSizesAllocateNothing) {
  IndexHarness h(64);
  const Key k = key_of(3);
  // An extent claiming 2^50 furrows in one run, and a direct leaf claiming an
  // enormous size over two furrows.
  std::vector<ExtentRun> runs{{0, 1ull << 50}};
  // The claimed size agrees with the run, 2^50 furrows of 3927 bytes, and still fits in 64 bits,
  // so the two fields do not contradict each other. The tract has just 64 blocks, which the run
  // far exceeds.
  StoredPtr extent = h.place(5, *ExtentLeaf::encode(k, (1ull << 50) * 3927, runs));
  HamtIndex big(ChildSlot::stored(extent));
  auto a = h.access();
  auto r = big.lookup(a, k);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, VaultErrorKind::Corrupt);
  EXPECT_EQ(open_walk(*h.mirror, h.tract.start, h.tract.length, extent).error().kind,
            VaultErrorKind::Corrupt);

  // The direct leaf names one furrow with 10 bytes in it but claims UINT64_MAX. The error is the
  // size mismatch found after assembly, so the claimed size must not be trusted as an amount to
  // allocate.
  h.place(1, encode_furrow_leaf(k, 0, value_of(10, 1)));
  std::vector<std::uint64_t> positions{1};
  StoredPtr direct = h.place(6, encode_direct_leaf(k, UINT64_MAX, positions));
  HamtIndex huge(ChildSlot::stored(direct));
  EXPECT_EQ(huge.lookup(a, k).error(), VaultError::corrupt("assembled size mismatch"));
}

class HamtIndexFiles : public base::testing::SandboxTest {};

// Repeats the main path on files in the sandbox directory, where the blocks go through the
// operating system instead of memory.
TEST_F(HamtIndexFiles, PutLookupFlushAndReopenOnRealFiles) {
  auto open = [&](const char* name) {
    auto file = PosixBlockFile::open(root() / name, PosixBlockFile::Create::if_missing);
    auto device = BlockDevice::open(std::move(*file));
    // The file is grown before use so that the 256 blocks of the harness's tract exist in it.
    EXPECT_TRUE((*device)->extend(4 + 256));
    return std::move(*device);
  };
  Mirror mirror(open("a.qxd"), open("b.qxd"));
  IndexHarness h(mirror, 256);
  for (std::uint32_t i = 0; i < 40; ++i) {
    // Sizes run from 0 to 11700 bytes, so the keys cover an empty value, single leaves up to key
    // 13 and extents from key 14, at 4200 bytes, with up to three furrows.
    ASSERT_TRUE(h.put(key_of(i), value_of(i * 300, i)));
  }
  ASSERT_TRUE(*h.remove(key_of(4)));
  ASSERT_TRUE(h.commit());
  const ChildSlot committed = h.index.root;

  // Reopen only the secondary: the same index reads back from it.
  Mirror again(nullptr, [&] {
    auto file = PosixBlockFile::open(root() / "b.qxd", PosixBlockFile::Create::no);
    return std::move(*BlockDevice::open(std::move(*file)));
  }());
  IndexHarness r(again, 256);
  // The root is carried over by hand, since this harness works on the index alone and has no other
  // record of where the committed tree starts.
  r.index.root = committed;
  for (std::uint32_t i = 0; i < 40; ++i) {
    auto got = r.lookup(key_of(i));
    ASSERT_TRUE(got) << got.error().message();
    if (i == 4) {
      EXPECT_EQ(*got, std::nullopt);
    } else {
      EXPECT_EQ(*got, value_of(i * 300, i)) << i;
    }
  }
}

}  // namespace
}  // namespace belmistrad
