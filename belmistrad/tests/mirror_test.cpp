#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "belmistrad/sealed_block.hpp"
#include "tract.hpp"
#include "fixtures.hpp"

namespace belmistrad {
namespace {

using testing::MemoryPair;
using testing::pattern_block;

// A secondary whose writes fail keeps mirroring: what it missed is marked,
// told once, and copied from the primary at the first sync it takes again.
TEST(Mirror, WritesBothAndMarksWhatAFailingSecondaryMissed) {
  MemoryPair pair(8);
  ASSERT_TRUE(pair.mirror.write_block(3, pattern_block(1)));
  EXPECT_EQ(pair.block_on(pair.secondary, 3), pattern_block(1));

  pair.secondary->fail_writes_from = 0;
  ASSERT_TRUE(pair.mirror.write_block(4, pattern_block(2)));
  ASSERT_TRUE(pair.mirror.write_block(5, pattern_block(3)));
  EXPECT_FALSE(pair.mirror.degraded());
  EXPECT_NE(pair.mirror.secondary(), nullptr);
  EXPECT_EQ(pair.mirror.behind(), 2u);
  ASSERT_EQ(pair.sink->events.size(), 1u);
  EXPECT_EQ(pair.sink->events[0], StorageEvent::mirror_behind(1));
  EXPECT_EQ(pair.block_on(pair.primary, 5), pattern_block(3));
  EXPECT_FALSE(pair.mirror.take_sync_failure());

  // Still failing: the copy waits for a later sync; then it lands.
  ASSERT_TRUE(pair.mirror.sync_written());
  EXPECT_EQ(pair.mirror.behind(), 2u);
  pair.secondary->fail_writes_from.reset();
  ASSERT_TRUE(pair.mirror.sync_written());
  EXPECT_EQ(pair.mirror.behind(), 0u);
  EXPECT_EQ(pair.block_on(pair.secondary, 4), pattern_block(2));
  EXPECT_EQ(pair.block_on(pair.secondary, 5), pattern_block(3));
  EXPECT_EQ(pair.sink->events.size(), 1u);

  // A later failure is told again.
  pair.secondary->fail_writes_from = 0;
  ASSERT_TRUE(pair.mirror.write_block(6, pattern_block(4)));
  EXPECT_EQ(pair.sink->events.size(), 2u);
}

// A secondary so far behind that catching up would not pay is dropped.
TEST(Mirror, ASecondaryFarBehindIsDropped) {
  MemoryPair pair(20000);
  pair.secondary->fail_writes_from = 0;
  std::vector<std::uint64_t> blocks(16385);
  for (std::uint64_t i = 0; i < blocks.size(); ++i) blocks[i] = i;
  pair.mirror.secondary_failed(std::span<const std::uint64_t>(blocks).first(100));
  EXPECT_FALSE(pair.mirror.degraded());
  pair.mirror.secondary_failed(blocks);
  EXPECT_TRUE(pair.mirror.degraded());
  EXPECT_EQ(pair.mirror.secondary(), nullptr);
  ASSERT_EQ(pair.sink->events.size(), 2u);
  EXPECT_EQ(pair.sink->events[1], StorageEvent::mirror_degraded());
}

// A primary error reaches the caller while the secondary is behind: it
// cannot stand in, and takes nothing the primary refused.
TEST(Mirror, PrimaryErrorsReachTheCallerAndSparseMirrorsUseWhatIsThere) {
  MemoryPair pair(8);
  pair.secondary->fail_writes_from = 0;
  ASSERT_TRUE(pair.mirror.write_block(1, pattern_block(1)));
  pair.secondary->fail_writes_from.reset();
  ASSERT_EQ(pair.mirror.behind(), 1u);
  const std::uint64_t secondary_writes = pair.secondary->writes;
  pair.primary->fail_writes_from = 0;
  pair.primary->fail_set_length = true;
  for (auto r : {pair.mirror.write_block(2, pattern_block(1)), pair.mirror.extend(12)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, VaultErrorKind::Io);
  }
  EXPECT_EQ(pair.secondary->writes, secondary_writes);
  EXPECT_FALSE(pair.mirror.degraded());
  EXPECT_NE(pair.mirror.primary(), nullptr);

  MemoryPair lone(8, false, true);
  ASSERT_TRUE(lone.mirror.write_block(2, pattern_block(4)));
  EXPECT_EQ(*lone.mirror.read_block(2), pattern_block(4));
  ASSERT_TRUE(lone.mirror.extend(10));
  EXPECT_EQ(lone.secondary->data.size(), 10 * kBlockSize);

  MemoryPair none(8, false, false);
  for (auto e : {none.mirror.write_block(1, pattern_block(1)).error(),
                 none.mirror.read_block(1).error(), none.mirror.extend(9).error()}) {
    EXPECT_EQ(e, VaultError::corrupt("mirror has no devices"));
    EXPECT_EQ(e.message(), "corrupt: mirror has no devices");
  }
}

// A primary that fails a read, write or growth while the secondary holds
// everything is set aside: the call succeeds on the secondary, which serves
// alone from then on, degraded and told once.
TEST(Mirror, AFailingPrimaryLeavesAWholeSecondaryServingAlone) {
  struct Case {
    const char* what;
    void (*fault)(MemoryDisk&);
    VaultResult<void> (*call)(Mirror&);
  };
  const Case cases[] = {
      {"read", [](MemoryDisk& d) { d.fail_reads = true; },
       [](Mirror& m) -> VaultResult<void> {
         auto b = m.read_block(1);
         if (!b) return std::unexpected(b.error());
         EXPECT_EQ(*b, pattern_block(1));
         return {};
       }},
      {"write", [](MemoryDisk& d) { d.fail_writes_from = 0; },
       [](Mirror& m) { return m.write_block(2, pattern_block(2)); }},
      {"unsynced write", [](MemoryDisk& d) { d.fail_writes_from = 0; },
       [](Mirror& m) { return m.write_block_unsynced(2, pattern_block(2)); }},
      {"write beside", [](MemoryDisk& d) { d.fail_writes_from = 0; },
       [](Mirror& m) { return m.write_block_side_by_side(2, pattern_block(2)); }},
      {"growth", [](MemoryDisk& d) { d.fail_set_length = true; },
       [](Mirror& m) { return m.extend(12); }},
      {"sync", [](MemoryDisk& d) { d.fail_sync = true; },
       [](Mirror& m) {
         if (auto w = m.write_block_unsynced(2, pattern_block(2)); !w) return w;
         return m.sync_written();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPair pair(8);
    ASSERT_TRUE(pair.mirror.write_block(1, pattern_block(1)));
    c.fault(*pair.primary);
    auto r = c.call(pair.mirror);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_TRUE(pair.mirror.degraded());
    EXPECT_EQ(pair.mirror.primary(), nullptr);
    ASSERT_EQ(pair.sink->events.size(), 1u);
    EXPECT_EQ(pair.sink->events[0].kind, StorageEvent::Kind::PrimaryDropped);
    EXPECT_FALSE(pair.sink->events[0].text.empty());
    // Later calls go to the secondary alone and are not told again.
    ASSERT_TRUE(pair.mirror.write_block(3, pattern_block(3)));
    ASSERT_TRUE(pair.mirror.sync_written());
    EXPECT_FALSE(pair.mirror.take_sync_failure());
    EXPECT_EQ(pair.block_on(pair.secondary, 3), pattern_block(3));
    EXPECT_EQ(pair.sink->events.size(), 1u);
  }
}

// Without a secondary that can stand in, a read error of the primary is the
// caller's.
TEST(Mirror, ReadErrorsOfThePrimaryReachTheCallerWithoutAWholeSecondary) {
  MemoryPair lone(8, true, false);
  ASSERT_TRUE(lone.mirror.write_block(1, pattern_block(1)));
  lone.primary->fail_reads = true;
  EXPECT_EQ(lone.mirror.read_block(1).error().kind, VaultErrorKind::Io);

  MemoryPair both(8);
  ASSERT_TRUE(both.mirror.write_block(1, pattern_block(1)));
  both.primary->fail_reads = true;
  both.secondary->fail_reads = true;
  EXPECT_EQ(both.mirror.read_block(1).error().kind, VaultErrorKind::Io);
  EXPECT_NE(both.mirror.primary(), nullptr);
  EXPECT_FALSE(both.mirror.degraded());
}

TEST(Mirror, AFailedSecondaryExtendDegrades) {
  MemoryPair pair(8);
  pair.secondary->fail_set_length = true;
  ASSERT_TRUE(pair.mirror.extend(16));
  EXPECT_EQ(pair.primary->data.size(), 16 * kBlockSize);
  EXPECT_TRUE(pair.mirror.degraded());
  EXPECT_EQ(pair.sink->events.size(), 1u);
}

struct TractFixture {
  explicit TractFixture(std::uint64_t length, std::uint64_t start = 4)
      : pair(start + length) {
    tract.start = start;
    tract.length = length;
  }
  std::vector<Block> blocks(std::size_t n, std::uint32_t seed = 1) const {
    std::vector<Block> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(pattern_block(seed + i));
    return out;
  }
  VaultResult<std::vector<std::uint64_t>> append(const std::vector<Block>& b) {
    return append_to_tract(tract, pair.mirror, live, furrows, b);
  }
  MemoryPair pair;
  TractState tract;
  LiveMap live;
  FurrowSet furrows;
};

// Appends write both files without syncing; the commit's sync_written syncs
// each written file once. Side by side from four blocks, one after the other
// below; a failing secondary sync marks what it left in doubt, a failing
// primary sync sets the primary aside for a whole secondary, and is returned
// when the secondary's fails too.
TEST(Mirror, SyncWrittenSyncsEachWrittenFileOnce) {
  struct Case {
    std::size_t blocks;
    bool secondary_fails;
    bool primary_fails;
  };
  for (Case c : {Case{1, false, false}, Case{4, false, false}, Case{4, true, false},
                 Case{1, true, false}, Case{4, true, true}, Case{2, true, true}}) {
    MemoryPair pair(64);
    TractState tract;
    tract.start = 8;
    tract.length = 32;
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < c.blocks; ++i) blocks.push_back(pattern_block(static_cast<std::uint32_t>(i)));
    ASSERT_TRUE(append_to_tract(tract, pair.mirror, {}, {}, blocks));
    EXPECT_EQ(pair.primary->sync_calls + pair.secondary->sync_calls, 0u);
    if (c.secondary_fails) pair.secondary->fail_sync = true;
    if (c.primary_fails) pair.primary->fail_sync = true;
    auto r = pair.mirror.sync_written();
    EXPECT_EQ(r.has_value(), !c.primary_fails) << c.blocks;
    EXPECT_FALSE(pair.mirror.degraded()) << c.blocks;
    EXPECT_EQ(pair.mirror.take_sync_failure(), c.primary_fails) << c.blocks;
    // What a failed sync of the secondary leaves in doubt is written again
    // and synced by the next sync.
    EXPECT_EQ(pair.mirror.behind(), c.secondary_fails ? c.blocks : 0u) << c.blocks;
    if (r) {
      EXPECT_EQ(pair.primary->syncs, 1u);
      EXPECT_EQ(pair.secondary->syncs, c.secondary_fails ? 0u : 1u);
      pair.secondary->fail_sync = false;
      ASSERT_TRUE(pair.mirror.sync_written());
      EXPECT_EQ(pair.primary->sync_calls, 1u);
      EXPECT_EQ(pair.secondary->syncs, 1u);
      EXPECT_EQ(pair.mirror.behind(), 0u);
      ASSERT_TRUE(pair.mirror.sync_written());  // nothing written since
      EXPECT_EQ(pair.primary->sync_calls + pair.secondary->sync_calls,
                c.secondary_fails ? 3u : 2u);
    }
  }
}

// A blank run writes zeros only over the blocks that are not blank yet, in
// one synced batch per file; a secondary that fails is marked behind on the
// run, a primary that fails is returned.
TEST(Mirror, BlankRunWritesOnlyWhatIsNotBlankOnEachFile) {
  MemoryPair pair(600);
  ASSERT_TRUE(pair.mirror.write_block(3, pattern_block(1)));
  ASSERT_TRUE(pair.mirror.write_block(300, pattern_block(2)));
  pair.secondary->data[500 * kBlockSize + 7] = 1;  // only the secondary holds 500
  const std::uint64_t primary_writes = pair.primary->writes;
  const std::uint64_t secondary_writes = pair.secondary->writes;
  ASSERT_TRUE(pair.mirror.blank_run(0, 520));
  for (std::uint64_t b : {3u, 300u, 500u}) {
    EXPECT_TRUE(is_blank(pair.block_on(pair.primary, b))) << b;
    EXPECT_TRUE(is_blank(pair.block_on(pair.secondary, b))) << b;
  }
  EXPECT_EQ(pair.primary->writes - primary_writes, 2u);
  EXPECT_EQ(pair.secondary->writes - secondary_writes, 3u);
  ASSERT_TRUE(pair.mirror.write_block(599, pattern_block(3)));
  ASSERT_TRUE(pair.mirror.blank_run(520, 79));
  EXPECT_EQ(pair.block_on(pair.primary, 599), pattern_block(3));  // past the run

  MemoryPair blank(300);
  ASSERT_TRUE(blank.mirror.blank_run(0, 300));
  EXPECT_EQ(blank.primary->writes + blank.secondary->writes, 0u);

  MemoryPair failing(16);
  ASSERT_TRUE(failing.mirror.write_block(2, pattern_block(4)));
  failing.secondary->fail_writes_from = 0;
  ASSERT_TRUE(failing.mirror.blank_run(0, 16));
  EXPECT_FALSE(failing.mirror.degraded());
  EXPECT_EQ(failing.mirror.behind(), 16u);
  MemoryPair broken(16);
  ASSERT_TRUE(broken.mirror.write_block(2, pattern_block(4)));
  broken.primary->fail_writes_from = 0;
  EXPECT_EQ(broken.mirror.blank_run(0, 16).error().kind, VaultErrorKind::Io);
}

// Threads of this process with the mirror's side thread name.
std::size_t mirror_threads() {
  std::size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "yelb-mirror") ++n;
  }
  return n;
}

// Side-by-side work runs on one thread kept for the life of the mirror, not
// on a new thread per write or sync.
TEST(Mirror, SideBySideWorkReusesOneThreadForTheLifeOfTheMirror) {
  {
    MemoryPair pair(64);
    TractState tract;
    tract.start = 8;
    tract.length = 32;
    for (std::uint32_t round = 0; round < 5; ++round) {
      std::vector<Block> blocks(4, pattern_block(round));
      ASSERT_TRUE(append_to_tract(tract, pair.mirror, {}, {}, blocks));
      ASSERT_TRUE(pair.mirror.sync_written());
      EXPECT_EQ(mirror_threads(), 1u) << round;
    }
    Mirror moved = std::move(pair.mirror);
    std::vector<Block> blocks(4, pattern_block(9));
    ASSERT_TRUE(append_to_tract(tract, moved, {}, {}, blocks));
    EXPECT_EQ(mirror_threads(), 1u);
  }
  EXPECT_EQ(mirror_threads(), 0u);
}

TEST(AppendToTract, DeadSpaceAndFenceLimits) {
  TractFixture f(10);
  f.tract.plow = 25;
  f.tract.reap = 22;  // 3 blocks may be live, 7 are dead
  EXPECT_EQ(f.append(f.blocks(8)).error(), VaultError::tract_full());
  EXPECT_EQ(f.append(f.blocks(8)).error().message(),
            "tract full \u2014 no dead space in a full lap");
  f.tract.fence = 25 + 7 - 1;
  auto fenced = f.append(f.blocks(7));
  EXPECT_EQ(fenced.error(), VaultError::rollback_fence(25));
  EXPECT_EQ(fenced.error().message(), "rollback fence reached at plow 25");
  EXPECT_EQ(f.pair.primary->writes, 0u);
  f.tract.fence = 25 + 7;
  auto ok = f.append(f.blocks(7));
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (std::vector<std::uint64_t>{5, 6, 7, 8, 9, 0, 1}));
  EXPECT_EQ(f.tract.plow, 32u);
  EXPECT_EQ(f.pair.block_on(f.pair.primary, 4 + 0), pattern_block(6));
  EXPECT_EQ(f.pair.block_on(f.pair.secondary, 4 + 9), pattern_block(5));

  auto empty = f.append({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(AppendToTract, ALivePositionStopsTheAppendBeforeAnyWrite) {
  for (bool as_furrow : {false, true}) {
    TractFixture f(16);
    f.tract.plow = 40;  // targets 8, 9, 10, ...
    f.tract.reap = 40;
    if (as_furrow) {
      f.furrows.insert(10);
    } else {
      f.live[10] = Seal{};
    }
    auto r = f.append(f.blocks(5));
    EXPECT_EQ(r.error(), VaultError::tract_full());
    ASSERT_EQ(f.pair.sink->events.size(), 1u);
    EXPECT_EQ(f.pair.sink->events[0], StorageEvent::live_lap_averted(10));
    EXPECT_EQ(f.pair.primary->writes + f.pair.secondary->writes, 0u);
    EXPECT_EQ(f.tract.plow, 40u);
  }
}

TEST(AppendToTract, SecondaryFailuresMarkTheAppendAtAnySizeAndPrimaryFailuresFallToAWholeSecondary) {
  for (std::size_t count : {2u, 4u, 9u}) {
    TractFixture f(16);
    f.pair.secondary->fail_write_blocks = {4 + 1};
    auto r = f.append(f.blocks(count));
    ASSERT_TRUE(r) << count;
    EXPECT_EQ(f.tract.plow, count);
    EXPECT_FALSE(f.pair.mirror.degraded());
    EXPECT_EQ(f.pair.mirror.behind(), count);
    ASSERT_EQ(f.pair.sink->events.size(), 1u);
    EXPECT_EQ(f.pair.sink->events[0], StorageEvent::mirror_behind(count));
    EXPECT_EQ(f.pair.block_on(f.pair.primary, 4 + count - 1), pattern_block(count));
  }
  // Failing on both files, the append is refused.
  for (std::size_t count : {2u, 6u}) {
    TractFixture f(16);
    f.pair.primary->fail_write_blocks = {4 + 1};
    f.pair.secondary->fail_write_blocks = {4 + 1};
    auto r = f.append(f.blocks(count));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, VaultErrorKind::Io);
    EXPECT_EQ(f.tract.plow, 0u);
    EXPECT_FALSE(f.pair.mirror.degraded());
  }
  // Failing on the primary alone, the whole secondary takes it and serves.
  for (std::size_t count : {2u, 6u}) {
    TractFixture f(16);
    f.pair.primary->fail_write_blocks = {4 + 1};
    auto r = f.append(f.blocks(count));
    ASSERT_TRUE(r) << count;
    EXPECT_EQ(f.tract.plow, count);
    EXPECT_TRUE(f.pair.mirror.degraded());
    EXPECT_EQ(f.pair.mirror.primary(), nullptr);
    EXPECT_EQ(f.pair.block_on(f.pair.secondary, 4 + count - 1), pattern_block(count));
  }
}

TEST(AppendToTract, MirrorWithoutDevicesRefuses) {
  TractFixture f(16);
  MemoryPair none(20, false, false);
  EXPECT_EQ(append_to_tract(f.tract, none.mirror, f.live, f.furrows, f.blocks(2)).error(),
            VaultError::corrupt("mirror has no devices"));
}

}  // namespace
}  // namespace belmistrad
