#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "base/format.hpp"
#include "belmistrad/mirror_check.hpp"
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

// The vault on one side alone.
VaultResult<Vault> open_side(VaultDisks& disks, bool primary_side) {
  Mirror m(primary_side ? testing::memory_device(disks.primary) : nullptr,
           primary_side ? nullptr : testing::memory_device(disks.secondary));
  auto opened = open_existing(std::move(m), nullptr);
  if (!opened) return std::unexpected(opened.error());
  if (!std::holds_alternative<Vault>(*opened)) return std::unexpected(VaultError::corrupt("no vault"));
  return std::move(std::get<Vault>(*opened));
}

// Values of the keys 0..n-1 read from one side alone.
void expect_values_on(VaultDisks& disks, bool primary_side, std::uint32_t n) {
  auto v = open_side(disks, primary_side);
  ASSERT_TRUE(v) << v.error().message();
  for (std::uint32_t k = 0; k < n; ++k) EXPECT_EQ(*v->lookup(key_of(k)), value_of(500, k)) << k;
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
  // Still mirrored: every block it missed is marked for a copy that never
  // landed, and the heal at the next open brings the file up.
  ASSERT_FALSE(core_of(v).mirror().degraded());
  ASSERT_GT(core_of(v).mirror().behind(), 3u);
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

// A lost file is rebuilt in long sequential writes: a run of the tract goes
// out in one transfer however many dead blocks lie between its live ones.
TEST(MirrorHeal, ALostFileIsRebuiltInLongRuns) {
  constexpr std::uint64_t kTract = 2000;
  VaultDisks disks(256 + kTract);
  Vault v = vault_with(disks, 300);
  // Rewrites leave dead blocks between the live ones.
  for (std::uint32_t round = 0; round < 2; ++round) {
    for (std::uint32_t k = 0; k < 300; k += 2) {
      ASSERT_TRUE(testing::write_batch(v, {{key_of(k), value_of(500, k)}}, kNow));
    }
  }
  auto reach = collect_reachable_on(testing::memory_device(disks.primary).get(), 256, kTract,
                                    {core_of(v).ring().head()->hamtat, core_of(v).ring().head()->hamt});
  ASSERT_TRUE(reach);
  std::vector<std::uint64_t> live;
  for (const StoredPtr& p : reach->reachable) live.push_back(p.pos);
  std::sort(live.begin(), live.end());
  std::uint64_t stretches = 0;
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (i == 0 || live[i] != live[i - 1] + 1) ++stretches;
  }
  ASSERT_GT(stretches, 20u);

  disks.secondary->data.assign(0, 0);  // the file lost, made again empty
  disks.secondary->journaling = true;
  testing::RecordingSink progress;
  Mirror m = disks.mirror();
  HealOutcome out = heal_mirror(*m.primary(), *m.secondary(), &progress);
  ASSERT_FALSE(out.error) << out.error->message();
  EXPECT_EQ(out.direction, HealDirection::primary_to_secondary);
  EXPECT_EQ(out.counts.tract_blocks, live.size());
  std::uint64_t tract_writes = 0;
  std::uint64_t tract_reads = 0;
  for (const MemoryDisk::Event& e : disks.secondary->journal) {
    if (e.call == MemoryDisk::Call::write && e.block >= 256) ++tract_writes;
    if (e.call == MemoryDisk::Call::read && e.block >= 256) ++tract_reads;
  }
  // The file was made anew, so its tract is blank: nothing of it is read to
  // be compared, nor read back once written.
  EXPECT_EQ(tract_reads, 0u);
  // One transfer for each 1024-block stretch of the tract that holds live
  // blocks, where each gap between live blocks used to cost one.
  EXPECT_LE(tract_writes, (live.back() - live.front()) / 1024 + 2) << stretches << " stretches";
  // How far the copy came, as it went: blocks done of the total, rising to
  // all of them.
  ASSERT_GE(progress.events.size(), 2u);
  std::uint64_t done = 0;
  for (const StorageEvent& e : progress.events) {
    EXPECT_EQ(e.kind, StorageEvent::Kind::Restoring);
    EXPECT_EQ(e.file, VaultFile::secondary);
    EXPECT_EQ(e.total, progress.events.back().total);
    EXPECT_GT(e.blocks, done);
    done = e.blocks;
  }
  EXPECT_EQ(progress.events.back().blocks, progress.events.back().total);
  EXPECT_GE(progress.events.back().total, live.size());
  expect_values_on(disks, false, 300);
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

// A file cut short and grown back to its old length before the heal, blank
// where it was cut: the lengths its opener found tell the heal of the cut,
// and the file is healed from the other.
TEST(MirrorHeal, AFileGrownBackAfterACutIsHealedByTheLengthsFound) {
  for (bool primary_cut : {true, false}) {
    SCOPED_TRACE(primary_cut ? "primary cut" : "secondary cut");
    VaultDisks disks(256 + 100);
    vault_with(disks, 5);
    auto& cut = primary_cut ? disks.primary : disks.secondary;
    const std::size_t length = cut->data.size();
    cut->data.resize((256 + 3) * kBlockSize);
    cut->data.resize(length);
    EXPECT_EQ(heal(disks).direction, HealDirection::none);
    const std::uint64_t found_cut = 256 + 3;
    const std::uint64_t found_whole = length / kBlockSize;
    Mirror m = disks.mirror();
    HealOutcome out = heal_mirror(*m.primary(), *m.secondary(), nullptr,
                                  FoundLengths{primary_cut ? found_cut : found_whole,
                                               primary_cut ? found_whole : found_cut});
    EXPECT_FALSE(out.error) << out.error->message();
    EXPECT_EQ(out.direction, primary_cut ? HealDirection::secondary_to_primary
                                         : HealDirection::primary_to_secondary);
    EXPECT_GT(out.counts.tract_blocks, 0u);
    expect_values_on(disks, primary_cut, 5);
  }
}

// One file behind the other (its last two spines cut off) while the newer
// file's only root record is damaged: the newer file's spines are still found
// in the band the other file's record names, the copy goes from the newer
// file, and its damaged root slot is never copied over the whole one.
TEST(MirrorHeal, ADamagedRootSlotDoesNotHideTheNewerFilesSpines) {
  constexpr std::uint64_t kStart = banded_tract_start(kFormatBands, kDefaultRing);
  const base::Bytes rewritten = value_of(500, 40);
  for (bool primary_behind : {true, false}) {
    SCOPED_TRACE(primary_behind ? "primary behind" : "secondary behind");
    VaultDisks disks(kStart + 100);
    std::uint64_t head_gen = 0;
    {
      auto v = Vault::format(disks.mirror(), kNow);
      ASSERT_TRUE(v) << v.error().message();
      for (std::uint32_t k = 0; k < 5; ++k) {
        ASSERT_TRUE(testing::write_batch(*v, {{key_of(k), value_of(500, k)}}, kNow));
      }
      // Rolled back, the first key would read its older value.
      ASSERT_TRUE(testing::write_batch(*v, {{key_of(0), rewritten}}, kNow));
      head_gen = core_of(*v).ring().head()->gen;
    }
    auto& behind = primary_behind ? disks.primary : disks.secondary;
    auto& newer = primary_behind ? disks.secondary : disks.primary;
    for (std::uint64_t gen : {head_gen - 1, head_gen}) {
      disks.put_block(behind, spine_block(band_base(0, kDefaultRing), gen, kDefaultRing), Block{});
    }
    const Block root = disks.block_on(behind, 0);
    disks.put_block(newer, 0, testing::pattern_block(3));

    HealOutcome out = heal(disks);
    ASSERT_FALSE(out.error) << out.error->message();
    EXPECT_EQ(out.direction, primary_behind ? HealDirection::secondary_to_primary
                                            : HealDirection::primary_to_secondary);
    EXPECT_EQ(disks.block_on(behind, 0), root);
    // The file that was behind now holds the newest commit on its own.
    auto v = open_side(disks, primary_behind);
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_EQ(core_of(*v).ring().head()->gen, head_gen);
    EXPECT_EQ(*v->lookup(key_of(0)), rewritten);
    for (std::uint32_t k = 1; k < 5; ++k) EXPECT_EQ(*v->lookup(key_of(k)), value_of(500, k)) << k;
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

// Keys and values of a vault whose primary is put back to an older state
// (restored from a backup) beside a current secondary.
struct OlderPrimary {
  VaultDisks disks{256 + 300};
  base::Bytes old_primary;
  std::map<std::uint32_t, base::Bytes> values;

  static std::size_t size_of(std::uint32_t k, std::uint32_t round) {
    return (k + round) % 3 == 0 ? 9000 + k : 300 + k;
  }
  OlderPrimary() {
    auto v = testing::format_legacy(disks.mirror(), kNow);
    EXPECT_TRUE(v);
    for (std::uint32_t round = 0; round < 2; ++round) {
      for (std::uint32_t k = 0; k < 8 + 4 * round; ++k) {
        values[k] = value_of(size_of(k, round), k + 100 * round);
        EXPECT_TRUE(testing::write_batch(*v, {{key_of(k), values[k]}}, kNow));
      }
      if (round == 0) old_primary = disks.primary->data;
    }
  }

  // The older primary beside the current secondary; the primary dies after
  // `cut` writes (none: never), keeping only what was synced on a power loss.
  VaultDisks beside(std::optional<std::uint64_t> cut = std::nullopt, bool power_loss = false) const {
    VaultDisks pair(256 + 300);
    pair.primary->data = old_primary;
    pair.secondary->data = disks.secondary->data;
    if (cut) pair.primary->cut_after_writes = *cut;
    if (power_loss) pair.primary->start_tracking_durable();
    return pair;
  }
};

// Every value of `values` reads back from the pair, and from each file alone.
void expect_all(VaultDisks& disks, const std::map<std::uint32_t, base::Bytes>& values,
                const std::string& what) {
  for (int side = 0; side < 3; ++side) {  // the pair, the primary alone, the secondary alone
    Mirror m(side == 2 ? nullptr : testing::memory_device(disks.primary),
             side == 1 ? nullptr : testing::memory_device(disks.secondary));
    auto opened = open_existing(std::move(m), nullptr);
    ASSERT_TRUE(opened && std::holds_alternative<Vault>(*opened)) << what << ", side " << side;
    Vault& v = std::get<Vault>(*opened);
    for (const auto& [k, value] : values) {
      auto got = v.lookup(key_of(k));
      ASSERT_TRUE(got) << what << ", side " << side << ", key " << k << ": "
                       << got.error().message();
      EXPECT_EQ(*got, value) << what << ", side " << side << ", key " << k;
    }
  }
}

// A heal from the current secondary onto an older primary that dies at every
// write in turn (a kill keeps what was written, a power loss only what was
// synced): the next heal completes it, and after the open and the mirror
// check every committed value reads back from either file.
TEST(MirrorHeal, AnOlderPrimaryHealedWithACrashAtAnyWriteLosesNothing) {
  const OlderPrimary made;
  std::uint64_t writes = 0;
  {
    VaultDisks clean = made.beside();
    HealOutcome out = heal(clean);
    ASSERT_FALSE(out.error);
    ASSERT_EQ(out.direction, HealDirection::secondary_to_primary);
    writes = clean.primary->writes;
    ASSERT_GT(writes, 3u);
  }
  for (bool power_loss : {false, true}) {
    for (std::uint64_t cut = 0; cut <= writes; ++cut) {
      const std::string what = base::format("cut after {} writes{}", cut,
                                            power_loss ? ", power lost" : "");
      VaultDisks disks = made.beside(cut, power_loss);
      (void)heal(disks);
      disks.primary = disks.primary->survivor();
      // The next open heals again: both files hold everything before any read
      // mends a block.
      const HealOutcome again = heal(disks);
      EXPECT_FALSE(again.error) << what;
      expect_all(disks, made.values, what);

      testing::OpenReport report;
      auto v = testing::open_like_opener(disks, kNow, &report);
      ASSERT_TRUE(v) << what << ": " << v.error().message();
      EXPECT_FALSE(report.repaired) << what;
      MirrorCheck check;
      for (int i = 0; i < 1000; ++i) {
        auto step = check.step(*v, 16);
        ASSERT_TRUE(step) << what;
        EXPECT_EQ(step->unrepaired, 0u) << what;
        if (step->done) break;
      }
      for (const auto& [k, value] : made.values) {
        auto got = v->lookup(key_of(k));
        ASSERT_TRUE(got) << what << ", key " << k << ": " << got.error().message();
        EXPECT_EQ(*got, value) << what << ", key " << k;
      }
      v = std::unexpected(VaultError::corrupt("closed"));
      expect_all(disks, made.values, what);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The same primary rebuilt beside a vault that serves from the secondary
// alone and takes a write meanwhile, the primary dying at every write of the
// rebuild in turn (kept or power lost): the next heal completes it and every
// value, the one written meanwhile too, reads back from either file.
TEST(MirrorHeal, ARebuildBesideTheServingVaultCutAtAnyWriteLosesNothing) {
  const OlderPrimary made;
  bool wrote = false;
  auto rebuild = [&](VaultDisks& disks) -> VaultResult<bool> {
    wrote = false;
    Mirror alone(testing::memory_device(disks.secondary), nullptr);
    alone.run_alone();
    auto opened = open_existing(std::move(alone), nullptr);
    if (!opened) return std::unexpected(opened.error());
    Vault& v = std::get<Vault>(*opened);
    v.restore_beside(testing::memory_device(disks.primary), VaultFile::primary);
    for (int step = 0;; ++step) {
      if (step == 2) {
        if (!testing::write_batch(v, {{key_of(50), value_of(700, 50)}}, kNow)) {
          return std::unexpected(VaultError::corrupt("write meanwhile"));
        }
        wrote = true;
      }
      auto done = v.restore_step(4, kNow);
      if (!done || *done) return done;
    }
  };
  auto values = made.values;
  values[50] = value_of(700, 50);
  std::uint64_t writes = 0;
  {
    VaultDisks clean = made.beside();
    auto done = rebuild(clean);
    ASSERT_TRUE(done && *done);
    writes = clean.primary->writes;
    ASSERT_GT(writes, 3u);
    expect_all(clean, values, "uncut");
  }
  for (bool power_loss : {false, true}) {
    for (std::uint64_t cut = 0; cut < writes; ++cut) {
      const std::string what = base::format("cut after {} writes{}", cut,
                                            power_loss ? ", power lost" : "");
      VaultDisks disks = made.beside(cut, power_loss);
      auto done = rebuild(disks);
      EXPECT_FALSE(done && *done) << what;
      disks.primary = disks.primary->survivor();
      const HealOutcome again = heal(disks);
      EXPECT_FALSE(again.error) << what;
      expect_all(disks, wrote ? values : made.values, what);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A lost primary rebuilt beside the vault serving from the secondary: the
// file made anew (empty, or grown blank by its opener, which tells the
// length it found) is written without a read of its tract, and holds every
// value after.
TEST(MirrorHeal, ALostFileRebuiltBesideTheServingVaultIsNotReadBack) {
  struct Case {
    const char* what;
    std::uint64_t grown_to;  // blocks of zeros the opener made it
    std::optional<std::uint64_t> found;
  };
  const OlderPrimary made;
  for (const Case& c : {Case{"empty", 0, std::nullopt}, Case{"grown blank", 256 + 300, 0}}) {
    SCOPED_TRACE(c.what);
    VaultDisks disks = made.beside();
    disks.primary->data.assign(c.grown_to * kBlockSize, 0);
    disks.primary->journaling = true;
    Mirror alone(testing::memory_device(disks.secondary), nullptr);
    alone.run_alone();
    auto opened = open_existing(std::move(alone), nullptr);
    ASSERT_TRUE(opened && std::holds_alternative<Vault>(*opened));
    Vault& v = std::get<Vault>(*opened);
    v.restore_beside(testing::memory_device(disks.primary), VaultFile::primary, c.found);
    for (int step = 0;; ++step) {
      ASSERT_LT(step, 10000);
      auto done = v.restore_step(16, kNow);
      ASSERT_TRUE(done) << done.error().message();
      if (*done) break;
    }
    std::uint64_t tract_reads = 0, tract_writes = 0;
    for (const MemoryDisk::Event& e : disks.primary->journal) {
      if (e.block < 256) continue;
      if (e.call == MemoryDisk::Call::read) ++tract_reads;
      if (e.call == MemoryDisk::Call::write) ++tract_writes;
    }
    EXPECT_EQ(tract_reads, 0u);
    EXPECT_GT(tract_writes, 0u);
    opened = std::unexpected(VaultError::corrupt("closed"));
    expect_all(disks, made.values, c.what);
  }
}

// The mirror check never copies a block that only seals: a sealed furrow of
// another value on the primary, where the secondary holds the committed one,
// stays where it is, and the secondary keeps the value.
TEST(MirrorCheck, ASealedFurrowOfAnotherValueIsNeverCopied) {
  VaultDisks disks(256 + 100);
  auto made = testing::format_legacy(disks.mirror(), kNow);
  ASSERT_TRUE(made);
  ASSERT_TRUE(testing::write_batch(*made, {{key_of(1), value_of(9000, 1)}}, kNow));
  ASSERT_TRUE(testing::write_batch(*made, {{key_of(2), value_of(9000, 2)}}, kNow));
  // Where the first furrow of each value lies.
  std::map<std::uint32_t, std::uint64_t> first_furrow;
  for (std::uint64_t pos = 0; pos < 100; ++pos) {
    auto record = decode_record(disks.block_on(disks.primary, 256 + pos));
    auto* furrow = record ? std::get_if<FurrowLeaf>(&*record) : nullptr;
    if (!furrow || furrow->index != 0) continue;
    for (std::uint32_t k : {1u, 2u}) {
      if (furrow->key == key_of(k)) first_furrow[k] = 256 + pos;
    }
  }
  ASSERT_EQ(first_furrow.size(), 2u);
  const std::uint64_t target = first_furrow[1];
  const Block foreign = disks.block_on(disks.primary, first_furrow[2]);
  disks.put_block(disks.primary, target, foreign);
  made = std::unexpected(VaultError::corrupt("closed"));
  auto v = testing::reopen(disks);
  ASSERT_TRUE(v);
  MirrorCheck check;
  for (int i = 0; i < 100 && !check.done(); ++i) ASSERT_TRUE(check.step(*v, 4));
  EXPECT_NE(disks.block_on(disks.secondary, target), foreign);
  v = std::unexpected(VaultError::corrupt("closed"));
  Mirror lone(nullptr, testing::memory_device(disks.secondary));
  auto opened = open_existing(std::move(lone), nullptr);
  ASSERT_TRUE(opened && std::holds_alternative<Vault>(*opened));
  auto got = std::get<Vault>(*opened).lookup(key_of(1));
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, value_of(9000, 1));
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
