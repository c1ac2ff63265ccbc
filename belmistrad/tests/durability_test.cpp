// Where the vault becomes durable: puts write their blocks without syncing, and
// a commit syncs every file before the spine that names those blocks. Power
// losses are modelled by a disk that may have written back any unsynced block,
// whole, torn or not at all.

#include <gtest/gtest.h>

#include <map>

#include "vault_harness.hpp"

namespace belmistrad {
namespace {

using testing::core_of;
using testing::key_of;
using testing::memory_device;
using testing::value_of;
using testing::VaultDisks;

using testing::kNow;
constexpr std::uint64_t kTract = 400;

using State = std::map<std::uint32_t, base::Bytes>;

// One state committed, a second one applied on top but not yet committed.
const State kOld = {{1, value_of(100, 1)}, {2, value_of(9000, 2)}, {3, value_of(10, 3)}};
const State kNew = {{1, value_of(120, 11)}, {2, value_of(9000, 2)}, {4, value_of(12000, 4)},
                    {5, value_of(0, 5)}};

void apply(Vault& v, const State& from, const State& to) {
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

State contents(Vault& v) {
  State seen;
  for (std::uint32_t k = 0; k < 8; ++k) {
    auto got = v.lookup(key_of(k));
    EXPECT_TRUE(got) << got.error().message();
    if (got && *got) seen[k] = std::move(**got);
  }
  return seen;
}

// A vault on one in-memory disk holding kOld committed, with kNew applied.
struct OneDisk {
  OneDisk() : disk(MemoryDisk::with_blocks(256 + kTract)) {
    auto v = testing::format_legacy(Mirror(memory_device(disk), nullptr), kNow);
    EXPECT_TRUE(v) << v.error().message();
    vault.emplace(std::move(*v));
    apply(*vault, {}, kOld);
    EXPECT_TRUE(vault->commit(kNow + 1));
    committed_syncs = disk->syncs;
    disk->start_tracking_durable();
    apply(*vault, kOld, kNew);
  }

  // Opens what the disk `d` holds; the open must find a committed head
  // without repair.
  static VaultResult<Vault> open(const std::shared_ptr<MemoryDisk>& d) {
    auto opened = open_existing(Mirror(memory_device(d), nullptr), nullptr);
    if (!opened) return std::unexpected(opened.error());
    if (!std::holds_alternative<Vault>(*opened)) {
      return std::unexpected(VaultError::corrupt("no vault"));
    }
    return std::move(std::get<Vault>(*opened));
  }

  std::shared_ptr<MemoryDisk> disk;
  std::optional<Vault> vault;
  std::uint64_t committed_syncs = 0;
};

TEST(Durability, PutsDoNotSyncAndAPowerLossBeforeTheCommitKeepsTheOldState) {
  OneDisk f;
  EXPECT_EQ(f.disk->syncs, f.committed_syncs);
  // The puts' staged blocks go out to the file, still unsynced, as a read of
  // them would send them.
  ASSERT_TRUE(core_of(*f.vault).mirror().primary()->write_staged());
  EXPECT_EQ(f.disk->syncs, f.committed_syncs);
  EXPECT_FALSE(f.disk->unsynced.empty());
  // The disk wrote back every unsynced block: still only the head counts.
  for (std::size_t kept : {std::size_t{0}, kBlockSize}) {
    auto lost = OneDisk::open(f.disk->survivor([&](std::uint64_t) { return kept; }));
    ASSERT_TRUE(lost) << lost.error().message();
    EXPECT_EQ(contents(*lost), kOld);
  }

  ASSERT_TRUE(f.vault->commit(kNow + 2));
  EXPECT_EQ(f.disk->syncs - f.committed_syncs, 2u);  // the pass's blocks, then the spine
  EXPECT_TRUE(f.disk->unsynced.empty());
  auto kept = OneDisk::open(f.disk->survivor());
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(contents(*kept), kNew);
}

// Power fails during each sync call of the commit in turn, and the disk has
// written back the worst part of what was unsynced: every spine-area block but
// no tract block. A commit that wrote its spine before syncing the blocks it
// names would reopen to a head whose index is gone.
TEST(Durability, APowerLossAtAnySyncOfACommitReopensTheOldOrTheNewState) {
  bool saw_new = false;
  for (std::uint64_t k = 0; !saw_new; ++k) {
    ASSERT_LT(k, 10u) << "the commit never completed";
    OneDisk f;
    const std::uint64_t tract_start = core_of(*f.vault).tract().start;
    f.disk->cut_at_sync = f.disk->sync_calls + k;
    const bool committed = f.vault->commit(kNow + 2).has_value();
    auto after = OneDisk::open(
        f.disk->survivor([&](std::uint64_t b) { return b < tract_start ? kBlockSize : 0; }));
    ASSERT_TRUE(after) << "cut at sync " << k << ": " << after.error().message();
    const State seen = contents(*after);
    if (committed) {
      EXPECT_EQ(seen, kNew) << "cut at sync " << k;
      saw_new = true;
    } else {
      EXPECT_TRUE(seen == kOld || seen == kNew) << "cut at sync " << k;
    }
  }
}

// A vault on a pair of in-memory disks holding kOld committed, with kNew
// applied; from here on the disks track what a power loss would keep.
struct TwoDisks {
  TwoDisks() : disks(256 + kTract) {
    auto v = testing::format_legacy(disks.mirror(), kNow);
    EXPECT_TRUE(v) << v.error().message();
    vault.emplace(std::move(*v));
    apply(*vault, {}, kOld);
    EXPECT_TRUE(vault->commit(kNow + 1));
    apply(*vault, kOld, kNew);
    disks.primary->start_tracking_durable();
    disks.secondary->start_tracking_durable();
  }

  VaultDisks disks;
  std::optional<Vault> vault;
};

// Both files sync the commit's blocks, then take its spine at once. A crash in
// the spine's sync may leave the new spine on either file, on both or on
// neither, whole or torn: the open takes it from a file that holds it whole,
// else the previous spine, which names only blocks still in place.
TEST(Durability, ThePowerLossAtTheSpineSyncOfBothFilesReopensTheNewStateIfEitherKeptItWhole) {
  const std::size_t fates[] = {0, 16, kBlockSize};  // none, torn within the spine, whole
  for (std::size_t on_primary : fates) {
    for (std::size_t on_secondary : fates) {
      TwoDisks f;
      VaultDisks& disks = f.disks;
      const std::uint64_t tract_start = core_of(*f.vault).tract().start;
      for (auto* d : {&disks.primary, &disks.secondary}) {
        (*d)->cut_at_sync = (*d)->sync_calls + 1;  // after the blocks' sync
      }
      ASSERT_FALSE(f.vault->commit(kNow + 2));
      f.vault.reset();  // the session ends
      auto keep = [&](std::size_t fate) {
        return [&, fate](std::uint64_t b) { return b < tract_start ? fate : kBlockSize; };
      };
      disks.primary = disks.primary->survivor(keep(on_primary));
      disks.secondary = disks.secondary->survivor(keep(on_secondary));
      auto reopened = testing::open_like_opener(disks, kNow + 3);
      ASSERT_TRUE(reopened) << on_primary << "/" << on_secondary << ": "
                            << reopened.error().message();
      const bool whole = on_primary == kBlockSize || on_secondary == kBlockSize;
      EXPECT_EQ(contents(*reopened), whole ? kNew : kOld) << on_primary << "/" << on_secondary;
    }
  }
}

// The secondary's spine does not wait for the primary's: a primary that dies
// in its spine sync leaves the spine durable on the secondary, and the vault
// reopens from that file alone in the new state.
// The commit then stands on the secondary alone, which serves the rest of the
// session.
TEST(Durability, TheSecondaryTakesTheSpineEvenWhenThePrimaryDiesInItsSpineSync) {
  TwoDisks f;
  VaultDisks& disks = f.disks;
  disks.primary->cut_at_sync = disks.primary->sync_calls + 1;
  const std::uint64_t secondary_syncs = disks.secondary->syncs;
  ASSERT_TRUE(f.vault->commit(kNow + 2));
  EXPECT_TRUE(f.vault->shape().degraded);
  EXPECT_EQ(contents(*f.vault), kNew);
  EXPECT_EQ(disks.secondary->syncs - secondary_syncs, 2u);  // the blocks, then the spine
  EXPECT_TRUE(disks.secondary->unsynced.empty());
  f.vault.reset();  // the session ends
  auto alone = OneDisk::open(disks.secondary->survivor());
  ASSERT_TRUE(alone) << alone.error().message();
  EXPECT_EQ(contents(*alone), kNew);
}

TEST(Durability, AFailedSyncInACommitDropsThePendingChangesAndTheNextCommitWorks) {
  VaultDisks disks(256 + kTract);
  auto v = testing::format_legacy(disks.mirror(), kNow);
  ASSERT_TRUE(v) << v.error().message();
  apply(*v, {}, kOld);
  ASSERT_TRUE(v->commit(kNow + 1));
  const std::uint64_t gen = core_of(*v).ring().head()->gen;
  apply(*v, kOld, kNew);

  // Both files fail the sync: neither can carry the commit alone.
  disks.primary->fail_sync_at = disks.primary->sync_calls;
  disks.secondary->fail_sync_at = disks.secondary->sync_calls;
  auto failed = v->commit(kNow + 2);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, VaultErrorKind::Io);
  EXPECT_EQ(core_of(*v).ring().head()->gen, gen);
  // What was written before the failed sync may be lost whatever later syncs
  // say, so nothing of it is kept for a later spine.
  EXPECT_FALSE(v->has_pending());
  EXPECT_EQ(contents(*v), kOld);

  apply(*v, kOld, kNew);
  ASSERT_TRUE(v->commit(kNow + 3));
  EXPECT_EQ(contents(*v), kNew);
  auto reopened = testing::open_like_opener(disks, kNow + 4);
  ASSERT_TRUE(reopened) << reopened.error().message();
  EXPECT_EQ(contents(*reopened), kNew);
}

// After a failed sync in a reap step's commit the moved copies are dropped, so
// the reap cursor must again cover the originals, or later appends run into
// them. The failure is tried at each sync of the step in turn.
TEST(Durability, AFailedSyncInAReapStepMovesTheReapCursorBackOverTheLiveBlocks) {
  bool dropped_moves = false;
  for (std::uint64_t j = 0; j < 6; ++j) {
    VaultDisks disks(256 + 200);
    auto v = testing::format_legacy(disks.mirror(), kNow);
    ASSERT_TRUE(v) << v.error().message();
    State state;
    for (std::uint32_t k = 0; k < 6; ++k) state[k] = value_of(300, k);
    apply(*v, {}, state);
    ASSERT_TRUE(v->commit(kNow + 1));
    for (std::uint32_t round = 0; round < 6; ++round) {
      ASSERT_TRUE(v->put(key_of(7), value_of(200, 100 + round), kNow));
      ASSERT_TRUE(v->commit(kNow + 2 + round));
    }
    state[7] = value_of(200, 105);
    const TractState before = core_of(*v).tract();

    disks.primary->fail_sync_at = disks.primary->sync_calls + j;
    disks.secondary->fail_sync_at = disks.secondary->sync_calls + j;
    if (v->reap_step(kNow + 10)) continue;
    const TractState& t = core_of(*v).tract();
    // Moves kept pending (the spine's own write failed) go into the next commit.
    const bool dropped = !v->has_pending();
    if (dropped && t.plow > before.plow) dropped_moves = true;  // copies written, then dropped
    for (const auto& [p, seal] : dropped ? core_of(*v).live() : LiveMap{}) {
      EXPECT_LT((p + t.length - t.reap % t.length) % t.length, t.plow - t.reap)
          << "sync " << j << ", position " << p;
    }

    // Enough writes to lap the tract twice: no append meets a live block.
    for (std::uint32_t round = 0; round < 150; ++round) {
      auto r = testing::write_batch(*v, {{key_of(7), value_of(200, 200 + round)}},
                                    kNow + 20 + round);
      ASSERT_TRUE(r) << r.error().message();
    }
    state[7] = value_of(200, 349);
    for (const StorageEvent& e : disks.sink->events) {
      EXPECT_NE(e.kind, StorageEvent::Kind::LiveLapAverted) << "sync " << j << ", lba " << e.lba;
    }
    EXPECT_EQ(contents(*v), state);
  }
  EXPECT_TRUE(dropped_moves);
}

}  // namespace
}  // namespace belmistrad
