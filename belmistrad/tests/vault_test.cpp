#include <gtest/gtest.h>

#include <array>
#include <map>

#include "route.hpp"
#include "vault_harness.hpp"

namespace belmistrad {
namespace {

using testing::core_of;
using testing::key_of;
using testing::value_of;
using testing::VaultDisks;

using testing::kNow;

Vault formatted(VaultDisks& disks) {
  auto v = testing::format_legacy(disks.mirror(), kNow);
  EXPECT_TRUE(v) << v.error().message();
  return std::move(*v);
}

using testing::reopen;

using testing::append_crafted;

TEST(Vault, CommitsAppendOneSpineEachAndTheFenceStartsWithTheFourth) {
  VaultDisks disks(256 + 200);
  Vault v = formatted(disks);
  EXPECT_FALSE(core_of(v).tract().fence);
  ASSERT_TRUE(v.put(key_of(1), value_of(10, 1), kNow));
  ASSERT_TRUE(v.commit(kNow + 1));  // gen 1
  const ChildSlot root = core_of(v).index().root;
  ASSERT_TRUE(v.commit(kNow + 2));  // gen 2, nothing pending
  EXPECT_EQ(core_of(v).ring().head()->gen, 2u);
  EXPECT_EQ(core_of(v).index().root, root);
  EXPECT_EQ(core_of(v).ring().head()->hamt, root.seal);
  EXPECT_FALSE(core_of(v).tract().fence);
  ASSERT_TRUE(v.commit(kNow + 3));  // gen 3
  auto limits = core_of(v).ring().recent_limits();
  ASSERT_TRUE(limits);
  ASSERT_EQ(limits->size(), 4u);
  // Every spine records reap 0, so each limit is the tract length.
  EXPECT_EQ(*limits, (std::vector<std::uint64_t>{200, 200, 200, 200}));
  EXPECT_EQ(core_of(v).tract().fence, 200u);
}

TEST(Vault, AMissingRecentSpineHoldsTheFenceAtZeroUntilHeartbeatsPassIt) {
  // Banded: the legacy open would lift a fence that leaves no room.
  VaultDisks disks(1);
  testing::format_banded(disks, 1, 1000, 200, kNow);
  {
    auto v = reopen(disks);
    ASSERT_TRUE(v);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(v->commit(kNow + i));  // gens 1-4
  }
  // Gen 2's slot is wiped on both disks.
  disks.put_block(disks.primary, band_base(0, kDefaultRing) + 2, Block{});
  disks.put_block(disks.secondary, band_base(0, kDefaultRing) + 2, Block{});
  auto r = reopen(disks);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(core_of(*r).tract().fence, 0u);
  // The put's leaf hits the fence; its commit flushes nothing and moves the
  // fence on, but only heartbeats in a blocked flush get it past gen 2.
  ASSERT_TRUE(r->put(key_of(1), value_of(10, 1), kNow));
  ASSERT_TRUE(r->put(key_of(2), value_of(10, 2), kNow));
  const std::uint64_t before = core_of(*r).ring().head()->gen;
  ASSERT_TRUE(r->commit(kNow + 10));
  EXPECT_GT(core_of(*r).tract().fence.value_or(0), core_of(*r).tract().plow);
  EXPECT_LE(core_of(*r).ring().head()->gen - before, 8u);
  EXPECT_EQ(*r->lookup(key_of(1)), value_of(10, 1));
  EXPECT_EQ(*r->lookup(key_of(2)), value_of(10, 2));
}

TEST(Vault, HeartbeatsStopAfterSeven) {
  // Banded: the legacy open would rescue a vault whose fence leaves no room.
  VaultDisks disks(1);
  testing::format_banded(disks, 1, 1000, 200, kNow);
  auto opened = reopen(disks);
  ASSERT_TRUE(opened) << opened.error().message();
  Vault& v = *opened;
  ASSERT_TRUE(testing::write_batch(v, {{key_of(1), value_of(10, 1)}, {key_of(2), value_of(10, 2)}},
                                   kNow));
  // Four spines whose plow limit (reap 0 + tract 200) lies behind their plow:
  // heartbeats repeat it, so the fence never passes the plow.
  SpineBlock s = *core_of(v).ring().head();
  s.plow = 250;
  s.reap = 0;
  for (int i = 0; i < 4; ++i) append_crafted(v, s);
  auto r = reopen(disks);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(core_of(*r).tract().fence, 200u);
  ASSERT_EQ(r->delete_key(key_of(1)), true);  // a dirty root that must be flushed
  const std::uint64_t gen = core_of(*r).ring().head()->gen;
  auto c = r->commit(kNow);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), VaultError::rollback_fence(250));
  EXPECT_EQ(core_of(*r).ring().head()->gen, gen + 7);
}

TEST(Vault, DeleteAndValueMatches) {
  VaultDisks disks(256 + 200);
  Vault v = formatted(disks);
  EXPECT_EQ(v.delete_key(key_of(1)), false);
  ASSERT_TRUE(v.put(key_of(1), value_of(5000, 1), kNow));
  EXPECT_EQ(v.value_matches(key_of(1), value_of(5000, 1)), false);  // not committed yet
  ASSERT_TRUE(v.commit(kNow));
  EXPECT_EQ(v.value_matches(key_of(1), value_of(5000, 1)), true);
  EXPECT_EQ(v.value_matches(key_of(1), value_of(5000, 2)), false);
  // Longer or shorter, even with the stored bytes as a prefix: no match.
  base::Bytes longer = value_of(5000, 1);
  longer.push_back(0);
  EXPECT_EQ(v.value_matches(key_of(1), longer), false);
  EXPECT_EQ(v.value_matches(key_of(1), base::ByteView(longer).first(4999)), false);
  EXPECT_EQ(v.value_matches(key_of(1), value_of(10, 1)), false);
  ASSERT_TRUE(v.put(key_of(1), value_of(5000, 1), kNow));  // put again in this batch
  EXPECT_EQ(v.value_matches(key_of(1), value_of(5000, 1)), false);
  EXPECT_EQ(v.key_count(), 1u);  // a value replaced is no new one
  ASSERT_TRUE(v.commit(kNow));
  EXPECT_EQ(core_of(v).ring().head()->keys, 1u);
  EXPECT_EQ(v.value_matches(key_of(1), value_of(5000, 1)), true);
  EXPECT_EQ(v.delete_key(key_of(1)), true);
  EXPECT_EQ(v.value_matches(key_of(1), value_of(5000, 1)), false);
  EXPECT_EQ(v.key_count(), 0u);
  ASSERT_TRUE(v.commit(kNow));
  EXPECT_EQ(core_of(v).ring().head()->keys, 0u);
  EXPECT_EQ(*v.lookup(key_of(1)), std::nullopt);
  EXPECT_TRUE(core_of(v).live().empty());
  EXPECT_TRUE(core_of(v).furrows().empty());
}

TEST(Vault, ZeroingDeleteWipesTheLeafAndFurrowsBeforeTheCommit) {
  VaultDisks disks(256 + 200);
  Vault v = formatted(disks);
  ASSERT_TRUE(v.put(key_of(1), value_of(5000, 1), kNow));  // furrows 0, 1; extent 2
  ASSERT_TRUE(v.put(key_of(2), value_of(10, 2), kNow));
  ASSERT_TRUE(v.commit(kNow));
  v.set_zero_on_delete(true);
  ASSERT_EQ(v.delete_key(key_of(1)), true);
  for (std::uint64_t p : {0, 1, 2}) {
    EXPECT_EQ(disks.block_on(disks.primary, 256 + p), Block{});
    EXPECT_EQ(disks.block_on(disks.secondary, 256 + p), Block{});
  }
  // Never committed: the committed index points at a wiped leaf, which the
  // ordinary open unlinks and the repair open reports as stale.
  auto repaired = Vault::repair_open(disks.mirror(), kNow + 5);
  ASSERT_TRUE(repaired) << repaired.error().message();
  ASSERT_EQ(repaired->second.stale.size(), 1u);
  EXPECT_EQ(repaired->second.stale[0].pos, 2u);
  EXPECT_TRUE(repaired->second.dangling.empty());
  EXPECT_EQ(*repaired->first.lookup(key_of(1)), std::nullopt);
  EXPECT_EQ(*repaired->first.lookup(key_of(2)), value_of(10, 2));
}

// A wiped value whose unlink was dropped is absent, though this session wrote
// and knew its leaf before the wipe.
TEST(Vault, AWipedLeafIsAbsentOnceItsUnlinkIsDropped) {
  VaultDisks disks(256 + 200);
  Vault v = formatted(disks);
  ASSERT_TRUE(v.put(key_of(3), value_of(10, 3), kNow));
  ASSERT_TRUE(v.put(key_of(4), value_of(10, 4), kNow));
  ASSERT_TRUE(v.commit(kNow));
  v.set_zero_on_delete(true);
  ASSERT_EQ(v.delete_key(key_of(3)), true);
  ASSERT_EQ(v.discard_pending(), true);
  EXPECT_EQ(v.delete_key(key_of(3)), false);
  EXPECT_EQ(v.value_matches(key_of(3), value_of(10, 3)), false);
  EXPECT_EQ(v.delete_key(key_of(4)), true);
}

TEST(Vault, GrowMovesThePlowToTheFirstNewBlock) {
  VaultDisks disks(256 + 100);
  Vault v = formatted(disks);
  SpineBlock s;
  s.tract = 100;
  s.plow = 250;
  s.reap = 150;
  s.time = kNow;
  append_crafted(v, s);
  auto r = reopen(disks);
  ASSERT_TRUE(r);
  EXPECT_EQ(core_of(*r).tract().plow, 250u);
  EXPECT_EQ(core_of(*r).tract().reap, 250u);  // nothing live

  const std::uint64_t gen = core_of(*r).ring().head()->gen;
  const std::uint64_t writes = disks.primary->writes;
  ASSERT_TRUE(r->grow(100, kNow));
  ASSERT_TRUE(r->grow(50, kNow));
  EXPECT_EQ(disks.primary->writes, writes);
  EXPECT_EQ(core_of(*r).ring().head()->gen, gen);

  ASSERT_TRUE(r->grow(200, kNow));
  EXPECT_EQ(core_of(*r).tract().plow, 300u);
  EXPECT_EQ(core_of(*r).tract().reap, 200u);
  EXPECT_EQ(core_of(*r).tract().length, 200u);
  EXPECT_EQ(disks.primary->data.size(), (256 + 200) * kBlockSize);
  const SpineBlock& head = *core_of(*r).ring().head();
  EXPECT_EQ(head.gen, gen + 1);
  EXPECT_EQ(head.plow, 300u);
  EXPECT_EQ(head.reap, 200u);
  EXPECT_EQ(head.tract, 200u);
}

TEST(Vault, PutOnAFullTractGrowsItAndKeepsEveryValue) {
  VaultDisks disks(256 + 300);
  Vault v = formatted(disks);
  std::uint64_t grown_at = 0;
  for (std::uint32_t k = 0; k < 120; ++k) {
    auto r = testing::write_batch(v, {{key_of(k), value_of(3000, k)}}, kNow);
    ASSERT_TRUE(r) << k << ": " << r.error().message();
    if (!grown_at && core_of(v).tract().length > 300) grown_at = k;
  }
  EXPECT_GT(core_of(v).tract().length, 300u);
  EXPECT_GT(grown_at, 0u);
  auto r = reopen(disks);
  ASSERT_TRUE(r) << r.error().message();
  for (std::uint32_t k = 0; k < 120; ++k) EXPECT_EQ(*r->lookup(key_of(k)), value_of(3000, k)) << k;
}

// A put that has to go back to the last commit must say so: the other writes
// of its batch are gone from the index.
TEST(Vault, APutThatResetsTheIndexSaysSo) {
  VaultDisks disks(256 + 300);
  Vault v = formatted(disks);
  // One key whose leaf sits at the root: each put and commit appends one block
  // and nothing is reaped, so the plow walks up to the fence at 300.
  for (std::uint32_t i = 0; i < 299; ++i) {
    ASSERT_EQ(v.put(key_of(1), value_of(10, i), kNow), PutOutcome::stored);
    ASSERT_TRUE(v.commit(kNow));
  }
  ASSERT_EQ(core_of(v).tract().plow, 299u);
  ASSERT_EQ(core_of(v).tract().fence, 300u);
  // The batch: a second key fits (its leaf is the last block before the
  // fence), but the next put needs a commit whose index flush the fence blocks
  // too, so the put goes back to the last commit and rescues.
  ASSERT_EQ(v.put(key_of(2), value_of(10, 2), kNow), PutOutcome::stored);
  auto r = v.put(key_of(3), value_of(10, 3), kNow);
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_EQ(*r, PutOutcome::stored_after_reset);
  // Key 2 went with the reset: committing without applying it again would
  // lose it, and the outcome told the caller so.
  EXPECT_EQ(*v.lookup(key_of(2)), std::nullopt);
  EXPECT_EQ(*v.lookup(key_of(3)), value_of(10, 3));
  ASSERT_TRUE(testing::write_batch(v, {{key_of(2), value_of(10, 2)}, {key_of(3), value_of(10, 3)}},
                                   kNow));
  auto again = reopen(disks);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again->lookup(key_of(1)), value_of(10, 298));
  EXPECT_EQ(*again->lookup(key_of(2)), value_of(10, 2));
  EXPECT_EQ(*again->lookup(key_of(3)), value_of(10, 3));
}

// Two keys that share their first `depth` route digits (a chain of nodes down
// to depth `depth`) and a third beside the chain at the root.
std::array<Key, 3> chain_keys(std::uint32_t depth) {
  Key x = key_of(1);
  for (std::uint32_t d = 0; d < depth; ++d) x = with_route_digit(x, d, 0);
  Key y = with_route_digit(x, depth, 2);
  x = with_route_digit(x, depth, 1);
  const Key z = with_route_digit(key_of(2), 0, 31);
  return {x, y, z};
}

// A tract of 100 whose first blocks hold two deep leaves (0 and 1) and the
// chain above them (3-8), with the plow at 94 and the reap cursor at 0: moving
// the leaves makes the next commit write the whole chain again, more blocks
// than the six dead ones ahead of the plow.
struct ChainVault {
  VaultDisks disks{256 + 100};
  Vault v = formatted(disks);
  std::array<Key, 3> keys = chain_keys(6);

  void fill() {
    const auto [x, y, z] = keys;
    ASSERT_TRUE(v.put(x, value_of(10, 1), kNow));
    ASSERT_TRUE(v.put(y, value_of(10, 2), kNow));
    ASSERT_TRUE(v.put(z, value_of(10, 3), kNow));
    ASSERT_TRUE(v.commit(kNow));
    // Leaves at 0-2, the seven nodes from depth 6 up to the root at 3-9.
    ASSERT_EQ(core_of(v).tract().plow, 10u);
    // Each overwrite of z appends its leaf and a new root.
    for (std::uint32_t i = 0; i < 42; ++i) {
      ASSERT_EQ(v.put(z, value_of(10, 100 + i), kNow), PutOutcome::stored);
      ASSERT_TRUE(v.commit(kNow));
    }
    ASSERT_EQ(core_of(v).tract().plow, 94u);
    ASSERT_EQ(core_of(v).tract().reap, 0u);
    ASSERT_EQ(core_of(v).tract().fence, 100u);
  }

  void expect_every_value() {
    auto again = reopen(disks);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(*again->lookup(keys[0]), value_of(10, 1));
    EXPECT_EQ(*again->lookup(keys[1]), value_of(10, 2));
    EXPECT_EQ(*again->lookup(keys[2]), value_of(10, 141));
  }
};

// The flush would run onto the leaves' old positions, which stay live until
// the commit lands: the rescue must size its pass for it.
TEST(Vault, ARescueSizesItsPassForTheNodesItsCommitWrites) {
  ChainVault c;
  ASSERT_NO_FATAL_FAILURE(c.fill());
  auto r = c.v.rescue(kNow + 1);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_FALSE(c.v.has_pending());
  const TractState& t = core_of(c.v).tract();
  EXPECT_TRUE(room_at_plow(t, core_of(c.v).live(), core_of(c.v).furrows(), reap_quantum(t.length) + 8));
  c.expect_every_value();
}

// Under the fence the same moves cannot be committed: the reap step makes no
// room and leaves the vault as it was instead of leaving moves pending.
TEST(Vault, AReapStepWhoseCommitWouldNotFitChangesNothing) {
  ChainVault c;
  ASSERT_NO_FATAL_FAILURE(c.fill());
  const std::uint64_t gen = core_of(c.v).ring().head()->gen;
  auto r = c.v.reap_step(kNow + 1);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_FALSE(*r);
  // A longer reap stops at the same first window.
  auto longer = c.v.reap(94, kNow + 1);
  ASSERT_TRUE(longer) << longer.error().message();
  EXPECT_EQ(*longer, 0u);
  EXPECT_FALSE(c.v.has_pending());
  EXPECT_EQ(core_of(c.v).tract().plow, 94u);
  EXPECT_EQ(core_of(c.v).tract().reap, 0u);
  EXPECT_EQ(core_of(c.v).ring().head()->gen, gen);
  c.expect_every_value();
}

// Forty keys, then the first twenty written twice more, committed ten at a
// time: the tract's first part is about half dead. `values` gets what each
// key holds.
void fill_half_dead(Vault& v, std::map<std::uint32_t, base::Bytes>& values) {
  for (std::uint32_t round = 0; round < 3; ++round) {
    for (std::uint32_t k = 0; k < (round == 0 ? 40u : 20u); ++k) {
      values[k] = value_of(200, k + 100 * round);
      ASSERT_TRUE(v.put(key_of(k), values[k], kNow));
      if (k % 10 == 9) {
        ASSERT_TRUE(v.commit(kNow + round));
      }
    }
  }
}

// A batch pending, the reap within it: its windows ride on the batch's own
// commit. Until that commit the head's blocks stay where they are, so a crash
// before it loses nothing committed; after it the batch and the moves are
// durable with one spine. A reap that fails half way leaves the batch as it
// was.
TEST(Vault, AReapWithinABatchLandsWithTheBatchInOneCommit) {
  VaultDisks disks(256 + 1024);
  Vault v = formatted(disks);
  std::map<std::uint32_t, base::Bytes> committed;
  ASSERT_NO_FATAL_FAILURE(fill_half_dead(v, committed));
  const TractState before = core_of(v).tract();
  const std::uint64_t gen = core_of(v).ring().head()->gen;
  const std::uint64_t quantum = reap_quantum(before.length);
  std::map<std::uint32_t, base::Bytes> batch = committed;
  for (std::uint32_t k = 30; k < 45; ++k) {
    batch[k] = value_of(300, k);
    ASSERT_TRUE(v.put(key_of(k), batch[k], kNow + 5));
  }

  // Reads fail: the batch is as it was, nothing reaped.
  const TractState pending = core_of(v).tract();
  disks.primary->fail_reads = true;
  disks.secondary->fail_reads = true;
  auto failed = v.reap_pending(4 * quantum, 0);
  disks.primary->fail_reads = false;
  disks.secondary->fail_reads = false;
  ASSERT_FALSE(failed);
  EXPECT_EQ(core_of(v).tract().reap, pending.reap);
  EXPECT_EQ(core_of(v).tract().plow, pending.plow);

  auto r = v.reap_pending(4 * quantum, 0);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(*r, 4 * quantum);
  EXPECT_EQ(core_of(v).tract().reap, before.reap + *r);
  EXPECT_EQ(core_of(v).ring().head()->gen, gen);
  for (const StorageEvent& e : disks.sink->events) {
    EXPECT_NE(e.kind, StorageEvent::Kind::LiveLapAverted) << e.lba;
  }
  {
    // A crash now: the files hold the head's state whole.
    auto crashed = reopen(disks);
    ASSERT_TRUE(crashed) << crashed.error().message();
    for (const auto& [k, value] : committed) EXPECT_EQ(*crashed->lookup(key_of(k)), value) << k;
    EXPECT_FALSE(*crashed->lookup(key_of(44)));
  }
  ASSERT_TRUE(v.commit(kNow + 6));
  EXPECT_EQ(core_of(v).ring().head()->gen, gen + 1);
  EXPECT_EQ(core_of(v).ring().head()->reap, before.reap + *r);
  auto again = reopen(disks);
  ASSERT_TRUE(again) << again.error().message();
  for (const auto& [k, value] : batch) EXPECT_EQ(*again->lookup(key_of(k)), value) << k;
}

// A reap takes window after window of the tract while their moves fit, and
// makes them durable with one commit; with changes pending it does nothing.
TEST(Vault, AReapTakesSeveralWindowsInOneCommit) {
  VaultDisks disks(256 + 1024);
  Vault v = formatted(disks);
  std::map<std::uint32_t, base::Bytes> want;
  ASSERT_NO_FATAL_FAILURE(fill_half_dead(v, want));
  const TractState before = core_of(v).tract();
  const std::uint64_t gen = core_of(v).ring().head()->gen;
  const std::uint64_t quantum = reap_quantum(before.length);
  ASSERT_GT(before.plow - before.reap, 4 * quantum);

  auto r = v.reap(4 * quantum, kNow + 5);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(*r, 4 * quantum);
  EXPECT_EQ(core_of(v).tract().reap, before.reap + *r);
  EXPECT_EQ(core_of(v).ring().head()->gen, gen + 1);
  EXPECT_FALSE(v.has_pending());
  for (const StorageEvent& e : disks.sink->events) {
    EXPECT_NE(e.kind, StorageEvent::Kind::LiveLapAverted) << e.lba;
  }
  auto again = reopen(disks);
  ASSERT_TRUE(again) << again.error().message();
  for (const auto& [k, value] : want) EXPECT_EQ(*again->lookup(key_of(k)), value) << k;

  ASSERT_TRUE(v.put(key_of(99), value_of(10, 99), kNow + 6));
  const TractState pending = core_of(v).tract();
  auto none = v.reap(4 * quantum, kNow + 6);
  ASSERT_TRUE(none) << none.error().message();
  EXPECT_EQ(*none, 0u);
  EXPECT_EQ(core_of(v).tract().reap, pending.reap);
  EXPECT_EQ(core_of(v).ring().head()->gen, gen + 1);
  ASSERT_TRUE(v.commit(kNow + 7));
  EXPECT_EQ(*v.lookup(key_of(99)), value_of(10, 99));
}

TEST(Vault, CommitsMoveTheRingToTheNextBandAfterItsStay) {
  VaultDisks disks(1);
  testing::format_banded(disks, 2, 1, 300, kNow);
  auto v = reopen(disks);
  ASSERT_TRUE(v) << v.error().message();
  ASSERT_TRUE(v->put(key_of(1), value_of(10, 1), kNow));
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(v->commit(kNow + i));
  EXPECT_EQ(core_of(*v).root()->gen, 0u);
  ASSERT_TRUE(v->commit(kNow + 300));  // gen 256: one lap in band 0
  ASSERT_EQ(core_of(*v).root()->gen, 1u);
  EXPECT_EQ(core_of(*v).root()->at, band_base(1, kDefaultRing));
  EXPECT_EQ(core_of(*v).root()->was, band_base(0, kDefaultRing));
  EXPECT_EQ(core_of(*v).root()->since, 257u);
  ASSERT_TRUE(v->commit(kNow + 301));
  auto again = reopen(disks);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(core_of(*again).ring().base(), band_base(1, kDefaultRing));
  EXPECT_EQ(core_of(*again).ring().head()->gen, 257u);
  EXPECT_EQ(*again->lookup(key_of(1)), value_of(10, 1));
}

}  // namespace
}  // namespace belmistrad
