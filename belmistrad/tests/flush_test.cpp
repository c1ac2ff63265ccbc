// The commit's flush: all dirty nodes in one append, or in runs that each leave
// the table consistent when a later run fails.

#include <gtest/gtest.h>

#include "index_harness.hpp"
#include "vault_harness.hpp"

namespace belmistrad::testing {
namespace {

constexpr std::uint32_t kKeys = 300;

// A committed index of kKeys keys, then a second batch that dirties most nodes.
void fill(IndexHarness& h) {
  for (std::uint32_t i = 0; i < kKeys; ++i) ASSERT_TRUE(h.put(key_of(i), value_of(40, i)));
  ASSERT_TRUE(h.commit());
  for (std::uint32_t i = 0; i < kKeys; i += 3) ASSERT_TRUE(h.put(key_of(i), value_of(50, i + 7)));
  ASSERT_TRUE(h.index.root.is_dirty());
}

// Tract appends in a disk's journal: each writes its blocks, then reads them back.
std::uint64_t appends_in(const MemoryDisk& disk) {
  std::uint64_t appends = 0;
  bool writing = false;
  for (const MemoryDisk::Event& e : disk.journal) {
    const bool write = e.call == MemoryDisk::Call::write;
    if (write && !writing) ++appends;
    writing = write;
  }
  return appends;
}

void expect_values(IndexHarness& h) {
  for (std::uint32_t i = 0; i < kKeys; ++i) {
    auto got = h.lookup(key_of(i));
    ASSERT_TRUE(got) << got.error().message();
    ASSERT_TRUE(got->has_value()) << i;
    EXPECT_EQ(**got, value_of(i % 3 == 0 ? 50 : 40, i % 3 == 0 ? i + 7 : i)) << i;
  }
}

TEST(Flush, RunsWriteTheSameBlocksAsOneAppend) {
  IndexHarness whole(4000);
  IndexHarness runs(4000);
  fill(whole);
  fill(runs);
  runs.index.flush_run = 3;

  whole.pair.primary->journaling = true;
  runs.pair.primary->journaling = true;
  ASSERT_TRUE(whole.commit());
  ASSERT_TRUE(runs.commit());
  EXPECT_EQ(appends_in(*whole.pair.primary), 1u);  // every dirty node in one append
  EXPECT_EQ(whole.index.root, runs.index.root);
  EXPECT_EQ(whole.tract.plow, runs.tract.plow);
  EXPECT_EQ(whole.pair.primary->data, runs.pair.primary->data);
  EXPECT_EQ(whole.pair.secondary->data, runs.pair.secondary->data);
  EXPECT_GT(appends_in(*runs.pair.primary), 1u);
  expect_values(runs);

  HamtIndex reopened(runs.index.root);
  std::swap(runs.index, reopened);
  expect_values(runs);
}

TEST(Flush, FailedRunKeepsTheRunsBeforeIt) {
  IndexHarness h(4000);
  fill(h);
  const std::size_t dirty = h.index.nodes.size();
  ASSERT_GT(dirty, 8u);
  h.index.flush_run = 4;
  const std::uint64_t plow = h.tract.plow;
  const std::size_t fresh_before = h.index.fresh.size();
  h.tract.fence = plow + 6;  // the first run fits, the second does not

  auto a = h.access();
  auto failed = h.index.flush_node(a, h.index.root.at);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, VaultErrorKind::RollbackFence);
  EXPECT_EQ(h.tract.plow, plow + 4);
  EXPECT_EQ(h.index.fresh.size(), fresh_before + 4);
  // What the first run wrote is named by its parents now and is not written again.
  h.tract.fence.reset();
  auto top = h.index.flush_node(a, h.index.root.at);
  ASSERT_TRUE(top) << top.error().message();
  h.index.root = ChildSlot::stored(*top);
  const std::size_t written = h.index.fresh.size() - fresh_before;
  EXPECT_EQ(h.tract.plow, plow + written);
  EXPECT_LT(written, dirty + 1);
  EXPECT_EQ(h.index.fresh.back(), *top);
  ASSERT_TRUE(h.commit());

  HamtIndex reopened(h.index.root);
  std::swap(h.index, reopened);
  expect_values(h);
}

TEST(Flush, PutsSyncNothingAndACommitSyncsEachFileOnceForItsBlocksAndOnceForTheSpine) {
  VaultDisks disks(256 + 4000);
  auto v = Vault::format(disks.mirror(), 1000);
  ASSERT_TRUE(v) << v.error().message();
  const std::uint64_t formatted = disks.primary->syncs + disks.secondary->syncs;
  for (std::uint32_t i = 0; i < kKeys; ++i) {
    ASSERT_TRUE(v->put(key_of(i), value_of(i % 7 == 0 ? 9000 : 100, i), 1000));
  }
  EXPECT_EQ(disks.primary->syncs + disks.secondary->syncs, formatted);
  ASSERT_TRUE(core_of(*v).index().root.is_dirty());
  ASSERT_GT(core_of(*v).index().nodes.size(), 4u);
  const std::uint64_t primary = disks.primary->syncs;
  const std::uint64_t secondary = disks.secondary->syncs;
  ASSERT_TRUE(v->commit(1001));
  EXPECT_EQ(disks.primary->syncs - primary, 2u);
  EXPECT_EQ(disks.secondary->syncs - secondary, 2u);

  auto reopened = open_like_opener(disks, 1002);
  ASSERT_TRUE(reopened) << reopened.error().message();
  for (std::uint32_t i = 0; i < kKeys; ++i) {
    auto got = reopened->lookup(key_of(i));
    ASSERT_TRUE(got && got->has_value()) << i;
    EXPECT_EQ(**got, value_of(i % 7 == 0 ? 9000 : 100, i));
  }
}

}  // namespace
}  // namespace belmistrad::testing
