#include "qorvat/types/chain_upkeep.hpp"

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

// Ours: era 1 under `root` (none when 0) with lanes 1 and 2, a retired era 0
// under 0x61 with lane 6, our send markers, a pending row and a buffered frame.
FriendshipChains ours_with(std::uint8_t root) {
  FriendshipChains c = chains_in_era(root ? root : 0x51);
  c.history_key = key(0x52);
  c.braid = 2;
  c.retired = retired_era(0, 0x61);
  EXPECT_TRUE(open_lane(c, filled(1), kCurrentEra));
  EXPECT_TRUE(open_lane(c, filled(2), kCurrentEra));
  EXPECT_TRUE(open_lane(c, filled(6), kRetiredEra));
  if (!root) c.lane_root.reset();
  c.our_label = filled(1);
  c.last_sent_hash = filled(0x44);
  c.pending_rows.resize(1);
  c.gap_buffer.push_back(GapEntry{{1}, filled(1), 5, filled(0x45), {}});
  c.rows_since_ratchet = 7;
  c.last_received_weave = filled(0x46);
  return c;
}

// Theirs: era 4 under `root` (none when 0) with lanes 2 (another window than
// ours) and 3, braid 3, a pending era 5.
FriendshipChains theirs_with(std::uint8_t root) {
  FriendshipChains c = chains_in_era(root ? root : 0x81);
  c.era_index = 4;
  c.braid = 3;
  c.genesis_osc = 1234;
  c.era_lineage = filled(0x83);
  c.history_key = key(0x82);
  c.pending = pending_era(5, 0x91);
  EXPECT_TRUE(open_lane(c, filled(2), kCurrentEra));
  EXPECT_TRUE(open_lane(c, filled(3), kCurrentEra));
  c.last_received_time[1] = 99;
  c.last_ident[1] = {7, 7};
  if (!root) c.lane_root.reset();
  return c;
}

TEST(AdoptChains, TheFourCasesOfEraKeys) {
  struct Case {
    const char* what;
    std::uint8_t our_key, their_key;  // 0: none
    bool changes;
    std::uint8_t retired_root;  // the retired era after; 0x61 is our old one
    bool heavy;
  } cases[] = {
      {"equal keys change nothing", 0x51, 0x51, false, 0x61, false},
      {"ours without a key takes theirs", 0, 0x81, true, 0x61, false},
      {"theirs without a key leaves ours keyless", 0x51, 0, true, 0x61, false},
      {"different keys retire ours", 0x51, 0x81, true, 0x51, true},
  };
  for (const auto& t : cases) {
    base::ManualClock clock;
    clock.advance(std::chrono::hours(1));
    FriendshipChains ours = ours_with(t.our_key);
    const FriendshipChains theirs = theirs_with(t.their_key);
    const FriendshipChains before = ours;
    EXPECT_EQ(adopt_chains(ours, theirs, clock), t.changes) << t.what;
    ASSERT_TRUE(ours.retired) << t.what;
    EXPECT_TRUE(ours.retired->root == key(t.retired_root)) << t.what;
    EXPECT_EQ(ours.retired->heavy, t.heavy) << t.what;
    if (!t.changes) {
      EXPECT_EQ(ours.lane_labels, before.lane_labels) << t.what;
      EXPECT_EQ(ours.era_index, 1u) << t.what;
      EXPECT_EQ(ours.our_label, before.our_label) << t.what;
      EXPECT_EQ(ours.gap_buffer.size(), 1u) << t.what;
      EXPECT_EQ(ours.mutated_osc, 0) << t.what;
      continue;
    }
    EXPECT_EQ(ours.lane_root.has_value(), t.their_key != 0) << t.what;
    if (t.their_key) {
      EXPECT_TRUE(*ours.lane_root == key(t.their_key)) << t.what;
    }
    EXPECT_EQ(ours.era_index, 4u) << t.what;
    EXPECT_EQ(ours.braid, 3) << t.what;
    EXPECT_EQ(ours.genesis_osc, 1234) << t.what;
    EXPECT_EQ(ours.era_lineage, filled(0x83)) << t.what;
    EXPECT_TRUE(*ours.history_key == key(0x82)) << t.what;
    ASSERT_TRUE(ours.pending) << t.what;
    EXPECT_EQ(ours.pending->index, 5u) << t.what;

    // Their lane 3 joins; our lane 2 stays ours. Retiring drops our old retired lane 6.
    const std::vector<Id32> labels =
        t.heavy ? std::vector<Id32>{filled(1), filled(2), filled(3)}
                : std::vector<Id32>{filled(1), filled(2), filled(6), filled(3)};
    EXPECT_EQ(ours.lane_labels, labels) << t.what;
    EXPECT_EQ(ours.lanes[1].window, before.lanes[1].window) << t.what;
    EXPECT_EQ(ours.lanes.back().window, theirs.lanes[1].window) << t.what;
    EXPECT_EQ(ours.anchors.back(), theirs.anchors[1]) << t.what;
    EXPECT_EQ(ours.last_received_time.back(), 99) << t.what;
    EXPECT_EQ(ours.last_ident.back(), (base::Bytes{7, 7})) << t.what;
    EXPECT_EQ(ours.era_tags.back(), theirs.era_tags[1]) << t.what;
    EXPECT_EQ(ours.era_tags.size(), labels.size()) << t.what;
    if (t.heavy) {
      EXPECT_EQ(ours.retired->grace, 64u);
      EXPECT_EQ(ours.retired->index, 1u);
      EXPECT_EQ(ours.retired->braid, 2);
      EXPECT_EQ(ours.retired->tag, era_tag_of_key(key(0x51).span()));
      EXPECT_TRUE(*ours.retired->history_key == key(0x52));
      EXPECT_EQ(peer_era_status(ours, filled(1)), EraStatus::retired);
    }

    EXPECT_FALSE(ours.our_label) << t.what;
    EXPECT_FALSE(ours.last_sent_hash) << t.what;
    EXPECT_TRUE(ours.pending_rows.empty()) << t.what;
    EXPECT_TRUE(ours.gap_buffer.empty()) << t.what;
    EXPECT_EQ(ours.rows_since_ratchet, 0u) << t.what;
    EXPECT_EQ(ours.last_received_weave, filled(0x46)) << t.what;  // markers of the received side stay
    EXPECT_EQ(ours.mutated_osc, qxd::OrvenTime::now(clock)) << t.what;
  }
}

TEST(AdoptChains, EqualKeysIgnoreTheirExtraLanes) {
  FriendshipChains ours = ours_with(0x51);
  FriendshipChains theirs = ours_with(0x51);
  ASSERT_TRUE(open_lane(theirs, filled(9), kCurrentEra));
  EXPECT_FALSE(adopt_chains(ours, theirs));
  EXPECT_EQ(ours.lane_count(), 3u);
}

TEST(AdoptChains, TheEraEntryOfAnAdoptedLane) {
  struct Case {
    const char* what;
    bool their_key;
    std::optional<std::uint64_t> entry;  // none: their era column lacks it
    std::uint64_t want;                  // kTheirTag stands for their current tag
  };
  constexpr std::uint64_t kTheirTag = ~0ull;
  const Case cases[] = {
      {"a tag is kept", true, 0xABCD, 0xABCD},
      {"their era index stands for their tag", true, 4, kTheirTag},
      {"a missing entry takes their tag", true, std::nullopt, kTheirTag},
      {"without their key the index reads 0", false, 4, 0},
      {"and so does a missing entry", false, std::nullopt, 0},
  };
  for (const auto& t : cases) {
    FriendshipChains ours = ours_with(0x51);
    FriendshipChains theirs = theirs_with(t.their_key ? 0x81 : 0);
    if (t.entry) {
      theirs.era_tags[1] = *t.entry;
    } else {
      theirs.era_tags.pop_back();
    }
    ASSERT_TRUE(adopt_chains(ours, theirs)) << t.what;
    const std::uint64_t want = t.want == kTheirTag ? era_tag_of_key(key(0x81).span()) : t.want;
    EXPECT_EQ(ours.era_tags.back(), want) << t.what;
    EXPECT_EQ(ours.lane_labels.back(), filled(3)) << t.what;
  }
}

TEST(LanesSubset, KeepsTheNamedLanesInOrderAndEveryEraField) {
  FriendshipChains c = ours_with(0x51);
  c.pending = pending_era(2, 0x71);
  c.group = true;
  c.molecule_roster = {1, 2, 3};
  c.mutated_osc = 77;
  c.last_received_time[2] = 5;
  c.last_sent_weave = filled(0x47);
  c.last_incorporated_hp = filled(0x48);
  c.kem_sets.resize(2);

  const Id32 ids[] = {filled(6), filled(0xEE), filled(1)};
  const FriendshipChains s = lanes_subset(c, ids);
  EXPECT_EQ(s.lane_labels, (std::vector<Id32>{filled(1), filled(6)}));
  EXPECT_EQ(s.lanes[1].window, c.lanes[2].window);
  EXPECT_EQ(s.era_tags, (std::vector<std::uint64_t>{c.era_tags[0], c.era_tags[2]}));
  EXPECT_EQ(s.anchors, (std::vector<Id32>{c.anchors[0], c.anchors[2]}));
  EXPECT_EQ(s.last_received_time[1], 5);
  EXPECT_EQ(s.positions.size(), 2u);
  EXPECT_EQ(s.last_ident.size(), 2u);
  EXPECT_EQ(s.last_received_hash.size(), 2u);

  // No lane named: no lanes, and still every era field.
  const Id32 none[] = {filled(0xEE)};
  for (const FriendshipChains& r : {s, lanes_subset(c, none)}) {
    EXPECT_EQ(r.friendship_id, c.friendship_id);
    EXPECT_EQ(r.participants, c.participants);
    EXPECT_EQ(r.token, c.token);
    EXPECT_TRUE(r.group);
    EXPECT_EQ(r.molecule_roster, c.molecule_roster);
    EXPECT_TRUE(*r.lane_root == *c.lane_root);
    EXPECT_TRUE(*r.history_key == *c.history_key);
    EXPECT_EQ(r.era_index, c.era_index);
    EXPECT_EQ(r.era_lineage, c.era_lineage);
    EXPECT_EQ(r.braid, c.braid);
    EXPECT_EQ(r.rows_since_ratchet, c.rows_since_ratchet);
    EXPECT_EQ(r.mutated_osc, 77);
    EXPECT_EQ(r.retired->tag, c.retired->tag);
    EXPECT_EQ(r.pending->tag, c.pending->tag);
    EXPECT_FALSE(r.our_label);
    EXPECT_FALSE(r.last_sent_hash);
    EXPECT_FALSE(r.last_sent_weave);
    EXPECT_FALSE(r.last_received_weave);
    EXPECT_FALSE(r.last_incorporated_hp);
    EXPECT_TRUE(r.pending_rows.empty());
    EXPECT_TRUE(r.gap_buffer.empty());
    EXPECT_TRUE(r.kem_sets.empty());
  }
  EXPECT_EQ(lanes_subset(c, none).lane_count(), 0u);
}

KemSet kem_set(std::uint64_t era) {
  KemSet k;
  k.published_era = era;
  k.mlkem_sk.assign(96, static_cast<std::uint8_t>(era));
  k.hqc_sk.assign(80, static_cast<std::uint8_t>(era));
  k.x_sk[0] = static_cast<std::uint8_t>(era);
  return k;
}

TEST(KemSets, TheNewestTwoStay) {
  FriendshipChains c;
  for (std::uint64_t era = 1; era <= 4; ++era) {
    push_kem_set(c, kem_set(era));
    ASSERT_EQ(c.kem_sets.size(), std::min<std::size_t>(era, 2));
    EXPECT_EQ(c.kem_sets.back().published_era, era);
  }
  EXPECT_EQ(c.kem_sets.front().published_era, 3u);
  EXPECT_EQ(c.kem_sets.front().mlkem_sk, base::SecretBytes(96, 3));  // the kept ones are untouched
}

TEST(KemSets, WipingCoversTheWholeCapacity) {
  KemSet k = kem_set(9);
  k.mlkem_sk.resize(8);  // the shrink leaves key bytes behind
  wipe_kem_set(k);
  for (const auto* b : {&k.mlkem_sk, &k.hqc_sk}) {
    EXPECT_TRUE(b->empty());
    EXPECT_TRUE(std::all_of(b->data(), b->data() + b->capacity(), [](std::uint8_t x) { return x == 0; }));
  }
  EXPECT_TRUE(k.x_sk == Key32());
}

}  // namespace
}  // namespace qorvat::types
