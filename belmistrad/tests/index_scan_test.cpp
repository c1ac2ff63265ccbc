// The open walk's level-by-level scan against the exact walk.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "base/format.hpp"
#include "index_harness.hpp"
#include "index_scan.hpp"

namespace belmistrad {
namespace {

using testing::IndexHarness;
using testing::key_of;
using testing::value_of;

// Position -> seal of what the exact walk reaches (nodes, leaves and furrows).
std::map<std::uint64_t, Seal> exact_reach(IndexHarness& h) {
  auto walk = collect_reachable(*h.mirror, h.tract.start, h.tract.length, h.index.root.pointer());
  EXPECT_TRUE(walk);
  std::map<std::uint64_t, Seal> out;
  for (const StoredPtr& p : walk->reachable) out[p.pos] = p.seal;
  return out;
}

// An index of small and large values, several levels deep.
void fill(IndexHarness& h) {
  for (std::uint32_t i = 0; i < 600; ++i) {
    const std::size_t size = i % 97 == 0 ? 9000 : i % 5;
    ASSERT_TRUE(h.put(key_of(i), value_of(size, i)));
  }
  ASSERT_TRUE(h.commit());
}

TEST(IndexScan, ReachesWhatTheWalkReaches) {
  IndexHarness h(4000);
  fill(h);
  auto scan = scan_clean_index(h.mirror->read_device(), h.tract.start, h.tract.length,
                               h.index.root.pointer());
  ASSERT_TRUE(scan);
  EXPECT_TRUE(scan->stale.empty());
  std::map<std::uint64_t, Seal> got;
  for (const StoredPtr& p : scan->reachable) got[p.pos] = p.seal;
  EXPECT_EQ(got.size(), scan->reachable.size());
  EXPECT_EQ(got, exact_reach(h));
  EXPECT_EQ(scan->leaves, 600u);

  auto walk = open_walk(*h.mirror, h.tract.start, h.tract.length, h.index.root.pointer());
  ASSERT_TRUE(walk);
  EXPECT_EQ(walk->reachable, scan->reachable);
}

// Anything not clean sends the open walk back to the exact walk, which reads the
// secondary's copy of a damaged or blank block.
TEST(IndexScan, GivesUpOnAnyBlockThatIsNotClean) {
  struct Case {
    const char* what;
    std::function<void(IndexHarness&, const StoredPtr& leaf)> damage;
  };
  const Case cases[] = {
      {"blank leaf", [](IndexHarness& h, const StoredPtr& leaf) { h.place_primary(leaf.pos, Block{}); }},
      {"resealed leaf",
       [](IndexHarness& h, const StoredPtr& leaf) {
         h.place_primary(leaf.pos, encode_lone_leaf(key_of(9999), value_of(3, 1)));
       }},
      {"torn leaf",
       [](IndexHarness& h, const StoredPtr& leaf) {
         Block b = h.pair.block_on(h.pair.primary, h.tract.start + leaf.pos);
         b[2000] ^= 1;
         h.place_primary(leaf.pos, b);
       }},
  };
  for (const Case& c : cases) {
    IndexHarness h(4000);
    fill(h);
    auto a = h.access();
    auto leaf = h.index.locate_leaf(a, key_of(7));
    ASSERT_TRUE(leaf && *leaf);
    const auto want = exact_reach(h);
    c.damage(h, **leaf);
    EXPECT_FALSE(scan_clean_index(h.mirror->read_device(), h.tract.start, h.tract.length,
                                  h.index.root.pointer()))
        << c.what;
    auto walk = open_walk(*h.mirror, h.tract.start, h.tract.length, h.index.root.pointer());
    ASSERT_TRUE(walk) << c.what;
    EXPECT_TRUE(walk->stale.empty()) << c.what;
    // The secondary's copy came back over the primary.
    EXPECT_EQ(h.pair.block_on(h.pair.primary, h.tract.start + (*leaf)->pos),
              h.pair.block_on(h.pair.secondary, h.tract.start + (*leaf)->pos))
        << c.what;
    EXPECT_TRUE(scan_clean_index(h.mirror->read_device(), h.tract.start, h.tract.length,
                                 h.index.root.pointer()))
        << c.what;
  }
}

// A furrow is checked by its seal alone: one the primary lost comes from the
// secondary; one lost on both files fails the open walk.
TEST(IndexScan, FurrowsAreCheckedForTheirSeal) {
  IndexHarness h(4000);
  fill(h);
  auto a = h.access();
  auto leaf = h.index.locate_leaf(a, key_of(0));  // 9000 bytes: three furrows
  ASSERT_TRUE(leaf && *leaf);
  auto block = read_index_block(a, **leaf);
  ASSERT_TRUE(block && *block);
  const auto& extent = std::get<ExtentLeaf>(**block);
  const std::uint64_t furrow = extent.runs[0].start + 1;
  const Block good = h.pair.block_on(h.pair.secondary, h.tract.start + furrow);
  h.place_primary(furrow, Block{});
  EXPECT_FALSE(scan_clean_index(h.mirror->read_device(), h.tract.start, h.tract.length,
                                h.index.root.pointer()));
  auto walk = open_walk(*h.mirror, h.tract.start, h.tract.length, h.index.root.pointer());
  ASSERT_TRUE(walk);
  EXPECT_EQ(walk->leaves, 600u);
  EXPECT_EQ(h.pair.block_on(h.pair.primary, h.tract.start + furrow), good);

  h.place(furrow, Block{});
  auto lost = open_walk(*h.mirror, h.tract.start, h.tract.length, h.index.root.pointer());
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error(), VaultError::corrupt(base::format("furrow 1 @{} unsealed", furrow)));
}

}  // namespace
}  // namespace belmistrad
