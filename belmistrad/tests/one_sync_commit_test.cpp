// Commits whose spine goes out with the blocks it names, under one sync of
// each file, both files at once. Power losses are modelled by disks that may
// have written back any unsynced block, whole, torn or not at all: an open
// finds the old state or the new one, never a part of it, and a commit that
// returned survives the loss of either file.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "vault_harness.hpp"

namespace belmistrad {
namespace {

using testing::core_of;
using testing::key_of;
using testing::kNow;
using testing::memory_device;
using testing::value_of;
using testing::VaultDisks;

constexpr std::uint64_t kOneSyncTract = 400;
constexpr std::uint64_t kOneSyncBlocks = banded_tract_start(kFormatBands, kDefaultRing) + kOneSyncTract;

using Values = std::map<std::uint32_t, base::Bytes>;

// What was committed, and the group of changes the commit under test makes:
// a rewrite, a large value, a delete and new keys.
const Values kBefore = {{1, value_of(100, 1)}, {2, value_of(9000, 2)}, {3, value_of(10, 3)}};
const Values kAfter = {{1, value_of(130, 21)}, {2, value_of(9000, 2)}, {4, value_of(12000, 4)},
                       {5, value_of(300, 5)}, {6, value_of(40, 6)}};

void change(Vault& v, const Values& from, const Values& to) {
  for (const auto& [k, value] : from) {
    if (!to.contains(k)) {
      ASSERT_TRUE(v.delete_key(key_of(k)));
    }
  }
  for (const auto& [k, value] : to) {
    auto same = v.value_matches(key_of(k), value);
    ASSERT_TRUE(same);
    if (!*same) {
      ASSERT_TRUE(v.put(key_of(k), value, kNow));
    }
  }
}

Values values_in(Vault& v) {
  Values seen;
  for (std::uint32_t k = 0; k < 8; ++k) {
    auto got = v.lookup(key_of(k));
    EXPECT_TRUE(got) << k << ": " << got.error().message();
    if (got && *got) seen[k] = std::move(**got);
  }
  return seen;
}

// kBefore committed with one-sync commits, kAfter applied on top; from here
// on both disks track what a power loss keeps.
struct OneSyncPair {
  OneSyncPair() : disks(kOneSyncBlocks) {
    auto v = Vault::format(disks.mirror(), kNow);
    EXPECT_TRUE(v) << v.error().message();
    vault.emplace(std::move(*v));
    vault->set_one_sync_commits(true);
    change(*vault, {}, kBefore);
    EXPECT_TRUE(vault->commit(kNow + 1));
    change(*vault, kBefore, kAfter);
    disks.primary->start_tracking_durable();
    disks.secondary->start_tracking_durable();
    tract_start = core_of(*vault).tract().start;
  }

  VaultDisks disks;
  std::optional<Vault> vault;
  std::uint64_t tract_start = 0;
};

// One file by itself, as an open finds it when the other is lost.
VaultResult<Vault> open_one(const std::shared_ptr<MemoryDisk>& disk) {
  auto opened = open_existing(Mirror(memory_device(disk), nullptr), nullptr);
  if (!opened) return std::unexpected(opened.error());
  if (!std::holds_alternative<Vault>(*opened)) return std::unexpected(VaultError::corrupt("none"));
  return std::move(std::get<Vault>(*opened));
}

TEST(OneSyncCommit, EachFileSyncsOnceAndEitherFileAloneHoldsTheCommit) {
  OneSyncPair f;
  const std::uint64_t p0 = f.disks.primary->sync_calls, s0 = f.disks.secondary->sync_calls;
  ASSERT_TRUE(f.vault->commit(kNow + 2));
  EXPECT_EQ(f.disks.primary->sync_calls - p0, 1u);
  EXPECT_EQ(f.disks.secondary->sync_calls - s0, 1u);
  EXPECT_TRUE(f.disks.primary->unsynced.empty());
  EXPECT_TRUE(f.disks.secondary->unsynced.empty());
  for (const auto& disk : {f.disks.primary, f.disks.secondary}) {
    auto alone = open_one(disk->survivor());
    ASSERT_TRUE(alone) << alone.error().message();
    EXPECT_EQ(values_in(*alone), kAfter);
  }
}

// Power fails while both files sync (or after one of them finished, in
// either order) and each disk kept some of what was unsynced: the spine but
// none of the blocks, half of the blocks, torn blocks, or everything. The
// open finds the old state or the whole new one: the new one whenever a file
// kept all of it, the old one when no file kept any of its blocks.
TEST(OneSyncCommit, APowerLossDuringTheSyncsShowsTheOldStateOrTheWholeNewOne) {
  using Fate = std::function<std::size_t(std::uint64_t block, std::uint64_t tract_start)>;
  struct Keep {
    const char* what;
    Fate fate;
    bool whole;  // the file holds the new state entirely
    bool data;   // the file holds some of the commit's blocks whole
  };
  const Keep keeps[] = {
      {"nothing", [](std::uint64_t, std::uint64_t) { return std::size_t{0}; }, false, false},
      {"the spine alone",
       [](std::uint64_t b, std::uint64_t start) { return b < start ? kBlockSize : 0; }, false,
       false},
      {"the spine and every other block",
       [](std::uint64_t b, std::uint64_t start) { return b < start || b % 2 ? kBlockSize : 0; },
       false, true},
      {"the spine and torn blocks",
       [](std::uint64_t b, std::uint64_t start) { return b < start ? kBlockSize : 100; }, false,
       false},
      {"the blocks but not the spine",
       [](std::uint64_t b, std::uint64_t start) { return b < start ? 0 : kBlockSize; }, false,
       true},
      {"everything", [](std::uint64_t, std::uint64_t) { return kBlockSize; }, true, true},
  };
  struct Cut {
    const char* what;
    bool primary_synced;
    bool secondary_synced;
  };
  const Cut cuts[] = {{"both cut", false, false},
                      {"the primary synced first", true, false},
                      {"the secondary synced first", false, true}};
  for (const Cut& cut : cuts) {
    for (const Keep& on_primary : keeps) {
      for (const Keep& on_secondary : keeps) {
        SCOPED_TRACE(std::string(cut.what) + "; primary kept " + on_primary.what +
                     "; secondary kept " + on_secondary.what);
        OneSyncPair f;
        VaultDisks& disks = f.disks;
        if (!cut.primary_synced) disks.primary->cut_at_sync = disks.primary->sync_calls;
        if (!cut.secondary_synced) disks.secondary->cut_at_sync = disks.secondary->sync_calls;
        const bool returned = f.vault->commit(kNow + 2).has_value();
        f.vault.reset();  // the session ends
        const std::uint64_t start = f.tract_start;
        auto survive = [&](const std::shared_ptr<MemoryDisk>& d, const Keep& k) {
          return d->survivor([&](std::uint64_t b) { return k.fate(b, start); });
        };
        disks.primary = survive(disks.primary, on_primary);
        disks.secondary = survive(disks.secondary, on_secondary);
        auto reopened = testing::open_like_opener(disks, kNow + 3);
        ASSERT_TRUE(reopened) << reopened.error().message();
        const Values seen = values_in(*reopened);
        const bool whole = cut.primary_synced || cut.secondary_synced || on_primary.whole ||
                           on_secondary.whole;
        if (whole || returned) {
          EXPECT_EQ(seen, kAfter);
        } else if (!on_primary.data && !on_secondary.data) {
          EXPECT_EQ(seen, kBefore);
        } else {
          // The two files together may hold the new state whole.
          EXPECT_TRUE(seen == kBefore || seen == kAfter);
        }
        // The state found is one a later commit builds on.
        auto more = testing::write_batch(*reopened, {{key_of(7), value_of(50, 7)}}, kNow + 4);
        ASSERT_TRUE(more) << more.error().message();
        EXPECT_EQ(*reopened->lookup(key_of(7)), value_of(50, 7));
      }
    }
  }
}

// An open that finds the new spine without all of its blocks takes the one
// before it: the next commits go on from there and the cut commit's slot is
// written afresh.
TEST(OneSyncCommit, AnInterruptedCommitIsPassedOverAndTheVaultGoesOn) {
  OneSyncPair f;
  f.disks.primary->cut_at_sync = f.disks.primary->sync_calls;
  f.disks.secondary->cut_at_sync = f.disks.secondary->sync_calls;
  const std::uint64_t gen = core_of(*f.vault).ring().head()->gen;
  ASSERT_FALSE(f.vault->commit(kNow + 2));
  f.vault.reset();
  const std::uint64_t start = f.tract_start;
  auto spine_only = [&](std::uint64_t b) { return b < start ? kBlockSize : 0; };
  f.disks.primary = f.disks.primary->survivor(spine_only);
  f.disks.secondary = f.disks.secondary->survivor(spine_only);
  {
    testing::OpenReport report;
    auto v = testing::open_like_opener(f.disks, kNow + 3, &report);
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_FALSE(report.repaired);
    EXPECT_EQ(core_of(*v).ring().head()->gen, gen);
    EXPECT_EQ(values_in(*v), kBefore);
    v->set_one_sync_commits(true);
    change(*v, kBefore, kAfter);
    ASSERT_TRUE(v->commit(kNow + 4));
  }
  auto again = testing::reopen(f.disks);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(values_in(*again), kAfter);
}

// A commit that returned, one of whose blocks is then damaged on both files:
// the open cannot tell it from one cut off in its syncs, so the state is the
// commit before it, never a part of it, and every value the commit put or
// removed is counted lost, once: the next open finds nothing more to count.
// Also after the ring went round its band, where the slot after the head
// must hold a spine of the lap before.
TEST(OneSyncCommit, ACommitDamagedOnBothFilesAfterItReturnedIsCountedLostOnce) {
  for (const bool wrapped : {false, true}) {
    SCOPED_TRACE(wrapped ? "the ring went round" : "the ring's first lap");
    VaultDisks disks(kOneSyncBlocks);
    Values before = kBefore;
    {
      auto v = Vault::format(disks.mirror(), kNow);
      ASSERT_TRUE(v) << v.error().message();
      v->set_one_sync_commits(true);
      change(*v, {}, kBefore);
      ASSERT_TRUE(v->commit(kNow + 1));
      std::int64_t t = kNow + 2;
      for (std::uint32_t i = 0; wrapped && i < ring_slots(kDefaultRing) + 10; ++i) {
        before[7] = value_of(20 + i % 50, i);
        auto r = testing::write_batch(*v, {{key_of(7), before[7]}}, t++);
        ASSERT_TRUE(r) << r.error().message();
      }
      Values after = kAfter;
      if (before.contains(7)) after[7] = before[7];
      ASSERT_TRUE(v->reserve(64, t));
      change(*v, before, after);
      const TractState& tract = core_of(*v).tract();
      const std::uint64_t first = tract.start + tract.since % tract.length;
      ASSERT_GT(tract.plow, tract.since);
      ASSERT_TRUE(v->commit(t));
      for (const auto& disk : {disks.primary, disks.secondary}) {
        std::fill_n(disk->data.begin() + static_cast<std::ptrdiff_t>(first * kBlockSize), kBlockSize,
                    std::uint8_t{0});
      }
    }
    auto open = [&](RepairReport& report) -> VaultResult<Vault> {
      auto opened = open_existing(disks.mirror(), &report);
      if (!opened) return std::unexpected(opened.error());
      if (!std::holds_alternative<Vault>(*opened)) return std::unexpected(VaultError::corrupt("none"));
      return std::move(std::get<Vault>(*opened));
    };
    // kAfter from kBefore: one rewrite, one delete, three new values.
    {
      RepairReport report;
      auto v = open(report);
      ASSERT_TRUE(v) << v.error().message();
      EXPECT_EQ(values_in(*v), before);
      EXPECT_EQ(report.values_lost, 5u);
      EXPECT_FALSE(report.newer_spine_lost);
    }
    RepairReport again;
    auto v = open(again);
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_EQ(values_in(*v), before);
    EXPECT_EQ(again.values_lost, 0u);
    EXPECT_FALSE(again.newer_spine_lost);
    v->set_one_sync_commits(true);
    change(*v, before, kAfter);
    ASSERT_TRUE(v->commit(kNow + 1002));
    auto last = testing::reopen(disks);
    ASSERT_TRUE(last) << last.error().message();
    EXPECT_EQ(values_in(*last), kAfter);
  }
}

}  // namespace
}  // namespace belmistrad
