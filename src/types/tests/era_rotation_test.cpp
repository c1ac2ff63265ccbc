/*
 * Exercises moving friendship chains from one era to the next and discarding the era before the
 * current one. Each test starts from mid_stream(), which holds a retired, a current and a pending
 * era at once. rotate_era moves the current era to retired and the pending one to current, and
 * drop_prior_era_lanes removes the retired era with its lanes. mutated_osc is still 0 in the
 * starting state, so its value afterwards tells whether a call stamped a change.
 */
#include "qorvat/types/era_rotation.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "chains_testing.hpp"
#include "qorvat/types/lanes.hpp"

namespace qorvat::types {
namespace {

using testing::chains_in_era;
using testing::filled;
using testing::key;
using testing::pending_era;
using testing::retired_era;

// Declaration order matters: time_base is built from clock, and both exist before the constructor
// body moves the clock five hours on.
struct EraRotationTest : ::testing::Test {
  EraRotationTest() { clock.advance(std::chrono::hours(5)); }
  base::ManualClock clock;
  network::TimeBase time_base{clock};
};

// Era 1 under 0x51 with lanes 1 and 2, retired era 0 under 0x61 with lane 3,
// pending era 2 under 0x71; two rows unacknowledged.
FriendshipChains mid_stream() {
  FriendshipChains c = chains_in_era(0x51);
  c.history_key = key(0x52);
  c.braid = 3;
  c.era_lineage = filled(0x53);
  c.rows_since_ratchet = 9;
  c.retired = retired_era(0, 0x61);
  c.pending = pending_era(2, 0x71);
  c.pending->history_key = key(0x72);
  // The retired lane is opened between the two current ones, so removing it must close a gap in
  // the per-lane vectors: labels 1, 3, 2 become 1, 2.
  EXPECT_TRUE(open_lane(c, filled(1), kCurrentEra));
  EXPECT_TRUE(open_lane(c, filled(3), kRetiredEra));
  EXPECT_TRUE(open_lane(c, filled(2), kCurrentEra));
  c.our_label = filled(1);
  c.last_sent_hash = filled(0x44);
  c.pending_rows.resize(2);
  c.pending_rows[0].orven_time = 100;
  c.pending_rows[1].orven_time = 200;
  return c;
}

TEST_F(EraRotationTest, RotationRetiresTheCurrentEraAndInstallsThePendingOne) {
  FriendshipChains c = mid_stream();
  // Both tags are read first, because rotation replaces the key behind era_tag and clears pending.
  const std::uint32_t old_tag = *era_tag(c), new_tag = c.pending->tag;
  const auto r = rotate_era(c, time_base, clock);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->retired_tag, old_tag);
  EXPECT_EQ(r->current_tag, new_tag);
  EXPECT_EQ(r->dropped_rows, 2u);
  ASSERT_EQ(r->dropped.size(), 2u);  // handed back in their order
  EXPECT_EQ(r->dropped[0].orven_time, 100);
  EXPECT_EQ(r->dropped[1].orven_time, 200);

  ASSERT_TRUE(c.retired);
  EXPECT_TRUE(c.retired->root == key(0x51));
  EXPECT_EQ(c.retired->index, 1u);
  EXPECT_EQ(c.retired->tag, old_tag);
  EXPECT_EQ(c.retired->grace, 64u);
  EXPECT_EQ(c.retired->braid, 3);
  // History keys move with their eras: 0x52 goes to the retired era, and 0x72 from the pending era
  // becomes current.
  EXPECT_TRUE(*c.retired->history_key == key(0x52));
  EXPECT_FALSE(c.retired->heavy);

  EXPECT_TRUE(*c.lane_root == key(0x71));
  EXPECT_TRUE(*c.history_key == key(0x72));
  EXPECT_EQ(c.era_index, 2u);
  EXPECT_EQ(era_tag(c), new_tag);
  EXPECT_EQ(c.braid, 3);                      // kept
  EXPECT_EQ(c.era_lineage, filled(0x53));     // kept
  EXPECT_EQ(c.genesis_osc, time_base.now_ticks());
  EXPECT_EQ(c.mutated_osc, qxd::OrvenTime::now(clock));
  EXPECT_FALSE(c.pending);
  EXPECT_TRUE(c.pending_rows.empty());
  EXPECT_FALSE(c.our_label);
  EXPECT_FALSE(c.last_sent_hash);
  EXPECT_EQ(c.rows_since_ratchet, 0u);

  // The old current lanes now belong to the retired era; the older retired lane is gone.
  EXPECT_EQ(c.lane_labels, (std::vector<Id32>{filled(1), filled(2)}));
  // The lane's tag is the same as before, but it now matches the retired era instead of the
  // current one.
  EXPECT_EQ(peer_era_status(c, filled(1)), EraStatus::retired);
  EXPECT_EQ(c.anchors.size(), 2u);
  EXPECT_EQ(c.last_received_time.size(), 2u);
}

TEST_F(EraRotationTest, RotationWithoutWhatItNeedsGivesNone) {
  struct Case {
    const char* what;
    bool pending, key;
  } cases[] = {{"no pending era", false, true}, {"no era key: the pending era is discarded", true, false}};
  for (const auto& t : cases) {
    FriendshipChains c = mid_stream();
    if (!t.pending) c.pending.reset();
    if (!t.key) c.lane_root.reset();
    const auto lanes = c.lane_labels;
    EXPECT_FALSE(rotate_era(c, time_base, clock)) << t.what;
    // Trivial in the first case, which clears pending itself; in the second it shows that the
    // refused rotation discards the pending era.
    EXPECT_FALSE(c.pending) << t.what;
    EXPECT_EQ(c.lane_labels, lanes) << t.what;
    EXPECT_EQ(c.pending_rows.size(), 2u) << t.what;
    EXPECT_EQ(c.retired->tag, retired_era(0, 0x61).tag) << t.what;
    // Opening lanes does not stamp, so 0 here means the refused rotation did not stamp either.
    EXPECT_EQ(c.mutated_osc, 0) << t.what;
  }
}

TEST_F(EraRotationTest, DroppingTheRetiredEra) {
  FriendshipChains c = mid_stream();
  EXPECT_TRUE(drop_prior_era_lanes(c, clock));
  EXPECT_EQ(c.lane_labels, (std::vector<Id32>{filled(1), filled(2)}));
  EXPECT_EQ(c.era_tags.size(), 2u);
  EXPECT_FALSE(c.retired);
  EXPECT_EQ(c.mutated_osc, qxd::OrvenTime::now(clock));

  // Cleared so that a stamp from the second call would show; with no retired era left, that call
  // returns false.
  c.mutated_osc = 0;
  EXPECT_FALSE(drop_prior_era_lanes(c, clock));
  EXPECT_EQ(c.mutated_osc, 0);

  // A retired era no lane carries still goes, and still stamps.
  c.retired = retired_era(0, 0x66);
  EXPECT_TRUE(drop_prior_era_lanes(c, clock));
  EXPECT_EQ(c.lane_count(), 2u);
  EXPECT_FALSE(c.retired);
  EXPECT_EQ(c.mutated_osc, qxd::OrvenTime::now(clock));
}

}  // namespace
}  // namespace qorvat::types
