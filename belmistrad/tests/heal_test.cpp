#include <gtest/gtest.h>

#include "base/format.hpp"
#include "vault_harness.hpp"

namespace belmistrad {
namespace {

using testing::core_of;
using testing::key_of;
using testing::value_of;
using testing::VaultDisks;

using testing::kNow;

HealOutcome heal(VaultDisks& disks) {
  Mirror m = disks.mirror();
  return heal_mirror(*m.primary(), *m.secondary());
}

// Values of the keys 0..n-1 read from one side alone.
void expect_values_on(VaultDisks& disks, bool primary_side, std::uint32_t n) {
  Mirror m(primary_side ? testing::memory_device(disks.primary) : nullptr,
           primary_side ? nullptr : testing::memory_device(disks.secondary));
  auto opened = open_existing(std::move(m), nullptr);
  ASSERT_TRUE(opened) << opened.error().message();
  ASSERT_TRUE(std::holds_alternative<Vault>(*opened));
  Vault& v = std::get<Vault>(*opened);
  for (std::uint32_t k = 0; k < n; ++k) EXPECT_EQ(*v.lookup(key_of(k)), value_of(500, k)) << k;
}

Vault vault_with(VaultDisks& disks, std::uint32_t keys) {
  auto v = testing::format_legacy(disks.mirror(), kNow);
  EXPECT_TRUE(v);
  for (std::uint32_t k = 0; k < keys; ++k) {
    EXPECT_TRUE(testing::write_batch(*v, {{key_of(k), value_of(500, k)}}, kNow));
  }
  return std::move(*v);
}

TEST(MirrorHeal, IdenticalDisksNeedNothing) {
  VaultDisks disks(256 + 100);
  vault_with(disks, 5);
  const std::uint64_t writes = disks.secondary->writes;
  HealOutcome out = heal(disks);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(out.direction, HealDirection::none);
  EXPECT_EQ(out.counts, ReplicationCounts{});
  EXPECT_EQ(out.log_line(), std::nullopt);
  EXPECT_EQ(disks.secondary->writes, writes);
}

TEST(MirrorHeal, ASecondaryThreeCommitsBehindCatchesUp) {
  VaultDisks disks(256 + 100);
  Vault v = vault_with(disks, 5);
  auto before = disks.secondary->data;
  disks.secondary->fail_writes_from = disks.secondary->writes;  // dropped from here on
  for (std::uint32_t k = 5; k < 8; ++k) {
    ASSERT_TRUE(testing::write_batch(v, {{key_of(k), value_of(500, k)}}, kNow));
  }
  ASSERT_TRUE(core_of(v).mirror().degraded());
  disks.secondary->fail_writes_from.reset();
  // The tract blocks the secondary lacks: every reachable block that differs.
  auto reach = collect_reachable_on(testing::memory_device(disks.primary).get(), 256, 100,
                                    {core_of(v).ring().head()->hamtat, core_of(v).ring().head()->hamt});
  ASSERT_TRUE(reach);
  std::uint64_t differing = 0;
  for (const StoredPtr& p : reach->reachable) {
    if (disks.block_on(disks.primary, 256 + p.pos) != disks.block_on(disks.secondary, 256 + p.pos)) {
      ++differing;
    }
  }
  ASSERT_GT(differing, 3u);

  HealOutcome out = heal(disks);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(out.direction, HealDirection::primary_to_secondary);
  EXPECT_EQ(out.counts.spine_blocks, 3u);
  EXPECT_EQ(out.counts.tract_blocks, differing);
  EXPECT_EQ(out.log_line(), base::format("yelb: mirrors diverged at open \u2014 replicated 3 spine "
                                         "+ {} tract blocks",
                                         differing));
  expect_values_on(disks, false, 8);
  EXPECT_EQ(heal(disks).direction, HealDirection::none);
}

TEST(MirrorHeal, ABlankPrimaryIsRebuiltFromTheSecondary) {
  VaultDisks disks(256 + 100);
  vault_with(disks, 6);
  disks.primary->data.assign(10 * kBlockSize, 0);  // a replaced, shorter file
  HealOutcome out = heal(disks);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(out.direction, HealDirection::secondary_to_primary);
  EXPECT_EQ(disks.primary->data.size(), disks.secondary->data.size());
  EXPECT_GT(out.counts.spine_blocks, 0u);
  EXPECT_GT(out.counts.tract_blocks, 6u);
  expect_values_on(disks, true, 6);
}

TEST(MirrorHeal, EqualGensWithDifferentHeadBlocksCopyPrimaryToSecondary) {
  VaultDisks disks(256 + 100);
  Vault v = vault_with(disks, 3);
  SpineBlock other = *core_of(v).ring().head();
  other.time += 5;
  disks.put_block(disks.secondary, core_of(v).ring().head_slot(), other.encode());
  HealOutcome out = heal(disks);
  EXPECT_EQ(out.direction, HealDirection::primary_to_secondary);
  EXPECT_EQ(out.counts.spine_blocks, 1u);
  EXPECT_EQ(disks.block_on(disks.secondary, core_of(v).ring().head_slot()),
            disks.block_on(disks.primary, core_of(v).ring().head_slot()));
}

// Of two files at one generation, the one too short for the committed
// geometry is healed from the other, whichever side it is.
TEST(MirrorHeal, AFileCutShortOfItsGeometryIsHealedFromTheOther) {
  for (bool primary_cut : {true, false}) {
    VaultDisks disks(256 + 100);
    vault_with(disks, 5);
    auto& cut = primary_cut ? disks.primary : disks.secondary;
    auto& whole = primary_cut ? disks.secondary : disks.primary;
    cut->data.resize((256 + 3) * kBlockSize);
    HealOutcome out = heal(disks);
    EXPECT_FALSE(out.error) << out.error->message();
    EXPECT_EQ(out.direction, primary_cut ? HealDirection::secondary_to_primary
                                         : HealDirection::primary_to_secondary);
    EXPECT_EQ(cut->data.size(), whole->data.size());
    expect_values_on(disks, primary_cut, 5);
  }
}

TEST(MirrorHeal, AReplicationErrorSkipsTheHeal) {
  VaultDisks disks(256 + 100);
  vault_with(disks, 3);
  disks.primary->data.assign(10 * kBlockSize, 0);
  disks.primary->fail_set_length = true;
  HealOutcome out = heal(disks);
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.log_line(), "yelb: mirror replicate failed (I/O: injected resize failure) "
                            "\u2014 skipping the heal, the open path decides");
}

TEST(ProbeDevice, FindsTheNewestSpineOfEachLayout) {
  VaultDisks legacy(256 + 100);
  vault_with(legacy, 2);
  auto p = probe_device(*testing::memory_device(legacy.primary));
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (ProbeResult{true, 2, 0, 256, false, 2, 256 + 100}));

  VaultDisks banded(1);
  testing::format_banded(banded, 3, 1000, 100, kNow);
  auto b = probe_device(*testing::memory_device(banded.primary));
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, (ProbeResult{true, 0, 4, 4 + 3 * 256, true, 0, 4 + 3 * 256 + 100}));

  VaultDisks blank(300);
  auto none = probe_device(*testing::memory_device(blank.primary));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->found);
}

}  // namespace
}  // namespace belmistrad
