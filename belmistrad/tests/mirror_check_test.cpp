#include "belmistrad/mirror_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "geometry.hpp"
#include "vault_harness.hpp"

namespace belmistrad {
namespace {

using testing::core_of;
using testing::key_of;
using testing::kNow;
using testing::pattern_block;
using testing::value_of;
using testing::VaultDisks;

constexpr std::uint64_t kStart = banded_tract_start(kFormatBands, kDefaultRing);

Vault filled(VaultDisks& disks) {
  auto v = Vault::format(disks.mirror(), kNow);
  EXPECT_TRUE(v) << v.error().message();
  std::vector<testing::BatchOp> batch;
  for (std::uint32_t k = 0; k < 8; ++k) batch.push_back({key_of(k), value_of(200, k)});
  batch.push_back({key_of(100), value_of(9000, 100)});
  EXPECT_TRUE(testing::write_batch(*v, batch, kNow + 1));
  // Opened again, as the check runs after an open.
  auto opened = open_existing(std::move(core_of(*v).mirror()), nullptr);
  EXPECT_TRUE(opened && std::holds_alternative<Vault>(*opened));
  return std::move(std::get<Vault>(*opened));
}

MirrorCheckStep check_all(MirrorCheck& check, Vault& v, std::uint64_t budget) {
  MirrorCheckStep total;
  for (int i = 0; i < 10000 && !total.done; ++i) {
    auto step = check.step(v, budget);
    EXPECT_TRUE(step) << step.error().message();
    if (!step) break;
    EXPECT_LE(step->checked, budget + kRootSlots + 1);
    total.checked += step->checked;
    total.repaired += step->repaired;
    total.unrepaired += step->unrepaired;
    total.done = step->done;
  }
  return total;
}

// Damage to the secondary's copy of the committed state is mended from the
// primary: root records, the head spine, live leaves, nodes and furrows; a
// block whole on neither file is counted and left alone. (Reads mend the
// primary's tract blocks from the secondary.)
TEST(MirrorCheck, MendsTheSecondaryFromThePrimaryAndCountsWhatNeitherHolds) {
  VaultDisks disks(kStart + 200);
  Vault v = filled(disks);
  std::vector<std::uint64_t> live;
  for (const auto& [pos, seal] : core_of(v).live()) live.push_back(pos);
  std::sort(live.begin(), live.end());
  ASSERT_GE(live.size(), 4u);
  const std::uint64_t garbled = kStart + live[3];
  const std::uint64_t head = core_of(v).ring().base() + core_of(v).ring().head_slot();
  const std::uint64_t a = kStart + live[0], both = kStart + live[2];

  const Block both_before = disks.block_on(disks.primary, both);
  for (std::uint64_t n : {std::uint64_t{0}, head, a}) disks.put_block(disks.secondary, n, Block{});
  disks.put_block(disks.secondary, garbled, pattern_block(1));
  disks.put_block(disks.primary, both, Block{});
  disks.put_block(disks.secondary, both, pattern_block(3));

  MirrorCheck check;
  const MirrorCheckStep total = check_all(check, v, 3);
  EXPECT_TRUE(total.done);
  EXPECT_TRUE(check.done());
  EXPECT_EQ(total.checked, kRootSlots + 1 + v.live_count());
  EXPECT_EQ(total.repaired, 4u);
  EXPECT_EQ(total.unrepaired, 1u);
  EXPECT_FALSE(core_of(v).mirror().degraded());
  for (std::uint64_t n : {std::uint64_t{0}, head, a, garbled}) {
    EXPECT_EQ(disks.block_on(disks.primary, n), disks.block_on(disks.secondary, n)) << n;
    EXPECT_TRUE(seal_of_block(disks.block_on(disks.primary, n))) << n;
  }
  EXPECT_NE(disks.block_on(disks.secondary, both), both_before);

  // A lap is checked once.
  auto again = check.step(v, 3);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->done);
  EXPECT_EQ(again->checked, 0u);

  // Whole files agree at once.
  VaultDisks clean(kStart + 200);
  Vault w = filled(clean);
  MirrorCheck fresh;
  const MirrorCheckStep quiet = check_all(fresh, w, 1000);
  EXPECT_EQ(quiet.repaired + quiet.unrepaired, 0u);
  EXPECT_EQ(quiet.checked, kRootSlots + 1 + w.live_count());
}

// A secondary that cannot be read drops out of the mirror and ends the
// check; a vault on one file has nothing to check.
TEST(MirrorCheck, AFailingSecondaryDegradesAndALoneFileIsDoneAtOnce) {
  VaultDisks disks(kStart + 200);
  Vault v = filled(disks);
  disks.secondary->fail_reads = true;
  MirrorCheck check;
  auto step = check.step(v, 8);
  ASSERT_TRUE(step) << step.error().message();
  EXPECT_TRUE(step->done);
  EXPECT_TRUE(core_of(v).mirror().degraded());

  VaultDisks lone(kStart + 200);
  auto single = Vault::format(lone.mirror(false), kNow);
  ASSERT_TRUE(single);
  MirrorCheck none;
  auto nothing = none.step(*single, 8);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->done);
  EXPECT_EQ(nothing->checked, 0u);
}

}  // namespace
}  // namespace belmistrad
