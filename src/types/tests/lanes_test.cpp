/*
 * Covers the life of a lane: opening it under one of three eras, advancing its key window, and
 * finding out which era it or a frame belongs to. A window holds 32-byte keys numbered 0 to 511,
 * the newest last. open_lane derives the newer half from the era key and the label; advance_lane
 * shifts the window by one key and puts a hash of its inputs and older keys at the end. The tests
 * rebuild these hashes by hand, or compare against a second set of chains that should reach the
 * same state.
 */
#include "qorvat/types/lanes.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "base/encoding.hpp"
#include "chains_testing.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/crypto/hardened_hash.hpp"

namespace qorvat::types {
namespace {

using testing::chains_in_era;
using testing::filled;
using testing::key;
using testing::pending_era;
using testing::retired_era;

// The view points into the lane's window, so it must not outlive the lane. k runs from 0 to 511.
base::ByteView key_at(const Lane& lane, std::size_t k) { return base::ByteView(lane.window.data() + 32 * k, 32); }

// The advance input as written out by hand, for one stamp tick count.
base::Bytes advance_input(std::int64_t ticks, std::span<const base::ByteView> parts, base::ByteView data,
                          const Lane& before) {
  // The order is tag, version byte, ticks, part count, the parts, the old keys, then the data.
  // Parts and data carry their length in front, so bytes cannot move from one field to the next
  // without changing the input. Negative ticks go in as two's complement: -5 becomes
  // 0xFFFFFFFFFFFFFFFB.
  base::ByteWriter w;
  w.text("QORVAT_ADVANCE_v").u8(1).u64_le(static_cast<std::uint64_t>(ticks)).u32_le(
      static_cast<std::uint32_t>(parts.size()));
  for (const auto& p : parts) w.u32_le(static_cast<std::uint32_t>(p.size())).bytes(p);
  // These are keys 257 to 511 of the window before the advance, 8160 bytes. After the shift they
  // sit at 256 to 510, which is the newer half without the slot for the new key.
  w.bytes(base::ByteView(before.window.data() + 257 * 32, 255 * 32));
  w.u32_le(static_cast<std::uint32_t>(data.size())).bytes(data);
  return w.take();
}

TEST(Lanes, AFreshLaneHasZeroKeysThenDerivedKeys) {
  FriendshipChains c = chains_in_era();
  const Id32 label = filled(0x77);
  ASSERT_TRUE(open_lane(c, label, kCurrentEra));
  ASSERT_EQ(c.lane_count(), 1u);
  const Lane& lane = c.lanes[0];
  ASSERT_EQ(lane.window.size(), kLaneWindowBytes);
  // The older half has no history yet, so it stays zero until advances shift derived keys down
  // into it.
  for (std::size_t i = 0; i < kLaneWindowBytes / 2; ++i) ASSERT_EQ(lane.window[i], 0) << i;

  std::array<std::uint8_t, kLaneWindowBytes / 2> want{};
  const auto root = key(0x51);
  // One BLAKE3 call with extended output fills the whole newer half, rather than one hash per key.
  primitives::Blake3()
      .update(base::as_bytes(std::string_view("QORVAT_LANE_v\x01")))
      .update(root.span())
      .update(label)
      .finalize(std::span<std::uint8_t>(want));
  EXPECT_TRUE(std::equal(want.begin(), want.end(), lane.window.begin() + kLaneWindowBytes / 2));

  EXPECT_FALSE(lane.stamp);
  EXPECT_EQ(c.positions, std::vector<std::uint64_t>{0});
  // Tags are stored per lane as 64-bit values, though the era tag itself has 32 bits.
  EXPECT_EQ(c.era_tags, std::vector<std::uint64_t>{*era_tag(c)});
  EXPECT_EQ(c.anchors[0], anchor_hash(label, lane));
  EXPECT_TRUE(c.last_ident[0].empty());
  EXPECT_FALSE(c.last_received_hash[0]);
  EXPECT_FALSE(c.last_received_time[0]);
  EXPECT_EQ(c.mutated_osc, 0);  // opening does not stamp
}

TEST(Lanes, OpeningPicksTheSelectedEraOrRefuses) {
  struct Case {
    const char* what;
    bool current, retired, pending;
    std::uint8_t selector;
    bool opens;
    std::uint8_t root;  // the era key the window derives from
  } cases[] = {
      {"current", true, false, false, kCurrentEra, true, 0x51},
      {"current without a key", false, true, true, kCurrentEra, false, 0},
      {"retired", true, true, false, kRetiredEra, true, 0x61},
      {"retired missing", true, false, true, kRetiredEra, false, 0},
      {"pending", true, false, true, kPendingEra, true, 0x71},
      {"any other selector is pending", false, false, true, 200, true, 0x71},
      {"pending missing", true, true, false, kPendingEra, false, 0},
  };
  // The era setup differs per case: the current key is present unless removed, and the retired and
  // pending eras are absent unless added.
  for (const auto& t : cases) {
    FriendshipChains c = chains_in_era();
    if (!t.current) c.lane_root.reset();
    if (t.retired) c.retired = retired_era(0, 0x61);
    if (t.pending) c.pending = pending_era(2, 0x71);
    EXPECT_EQ(open_lane(c, filled(9), t.selector), t.opens) << t.what;
    if (!t.opens) {
      // A refusal leaves no partly added lane behind.
      EXPECT_EQ(c.lane_count(), 0u) << t.what;
      continue;
    }
    // The reference uses the case's key as its current era. Equal windows show that the window
    // depends on the era key and the label, not on which selector chose the key.
    FriendshipChains reference = chains_in_era(t.root);
    ASSERT_TRUE(open_lane(reference, filled(9), kCurrentEra));
    EXPECT_TRUE(std::equal(c.lanes[0].window.begin(), c.lanes[0].window.end(), reference.lanes[0].window.begin()))
        << t.what;
    EXPECT_EQ(c.era_tags[0], era_tag_of_key(key(t.root).span())) << t.what;
  }
}

// All three eras are present, so each selector could have opened a lane. The existing label wins:
// the call returns true and the lane keeps its first era, window, anchor and position.
TEST(Lanes, TheSameLabelUnderAnotherSelectorChangesNothing) {
  FriendshipChains c = chains_in_era();
  c.retired = retired_era(0, 0x61);
  c.pending = pending_era(2, 0x71);
  ASSERT_TRUE(open_lane(c, filled(9), kCurrentEra));
  const FriendshipChains before = c;
  for (std::uint8_t selector : {kCurrentEra, kRetiredEra, kPendingEra}) {
    EXPECT_TRUE(open_lane(c, filled(9), selector));
    EXPECT_EQ(c.lane_count(), 1u);
    EXPECT_EQ(c.lanes[0].window, before.lanes[0].window);
    EXPECT_EQ(c.era_tags, before.era_tags);
    EXPECT_EQ(c.anchors, before.anchors);
    EXPECT_EQ(c.positions, before.positions);
  }
}

TEST(Lanes, AdvanceShiftsTheWindowAndHashesItsInput) {
  base::ManualClock clock;
  FriendshipChains c = chains_in_era();
  ASSERT_TRUE(open_lane(c, filled(9), kCurrentEra));
  const Lane before = c.lanes[0];
  const base::Bytes p1 = {1, 2, 3}, data = {9, 8};
  // The second part is empty but still counts: it raises the part count to 2 and adds a length
  // field of 0.
  const base::ByteView parts[] = {p1, base::ByteView{}};
  advance_lane(c, filled(9), qxd::OrvenTime::e6(-5), parts, data, clock);

  const Lane& after = c.lanes[0];
  // Each key moves down one place and the old key 0 is lost: new key 0 is old key 1, and new key
  // 510 is old key 511.
  EXPECT_TRUE(std::ranges::equal(key_at(after, 0), key_at(before, 1)));
  EXPECT_TRUE(std::ranges::equal(key_at(after, 510), key_at(before, 511)));
  // The expected key is built from the copy taken before the call, because the advance overwrites
  // the window it hashes.
  const auto want = crypto::hardened_hash(advance_input(-5, parts, data, before));
  EXPECT_TRUE(std::ranges::equal(key_at(after, 511), want));
  EXPECT_EQ(c.positions[0], 1u);
  EXPECT_EQ(after.stamp, qxd::OrvenTime::e6(-5));
  EXPECT_EQ(c.mutated_osc, qxd::OrvenTime::now(clock));
  EXPECT_EQ(c.change_counter, 1u);
  advance_lane(c, filled(9), qxd::OrvenTime::e6(-4), parts, data, clock);
  EXPECT_EQ(c.change_counter, 2u) << "every advance counts";

  // With no parts the count field is four zero bytes.
  FriendshipChains d = chains_in_era();
  ASSERT_TRUE(open_lane(d, filled(9), kCurrentEra));
  advance_lane(d, filled(9), qxd::OrvenTime::e6(7), {}, {}, clock);
  // before comes from the other chains, but the same era key and label give the same fresh window,
  // so it serves here too.
  EXPECT_TRUE(std::ranges::equal(key_at(d.lanes[0], 511), crypto::hardened_hash(advance_input(7, {}, {}, before))));
}

TEST(Lanes, TheNewKeyDependsOnEveryInput) {
  const base::Bytes a = {1}, b = {2};
  struct Case {
    const char* what;
    qxd::OrvenTime stamp;
    std::vector<base::ByteView> parts;
    base::ByteView data;
  };
  // Each case after the first changes one input of the base case. The part split adds only an
  // empty part, which changes the part count from 1 to 2 without adding any part bytes.
  const Case cases[] = {
      {"base", qxd::OrvenTime::e6(100), {a}, b},
      {"stamp", qxd::OrvenTime::e6(101), {a}, b},
      {"parts", qxd::OrvenTime::e6(100), {b}, b},
      {"part split", qxd::OrvenTime::e6(100), {a, {}}, b},
      {"data", qxd::OrvenTime::e6(100), {a}, a},
  };
  std::vector<Key32> keys;
  for (const auto& t : cases) {
    FriendshipChains c = chains_in_era();
    ASSERT_TRUE(open_lane(c, filled(9), kCurrentEra));
    advance_lane(c, filled(9), t.stamp, t.parts, t.data);
    keys.push_back(*newest_key_of(c, filled(9)));
    // The newest key is compared with all earlier ones, not just the base, so the five cases give
    // ten pairs that must differ. The bound k + 1 keeps it from being compared with itself.
    for (std::size_t k = 0; k + 1 < keys.size(); ++k) EXPECT_FALSE(keys[k] == keys.back()) << t.what;
  }
}

TEST(Lanes, StampTicksAsTheAdvanceHashesThem) {
  struct Case {
    const char* what;
    qxd::OrvenTime stamp;
    std::int64_t ticks;
  } cases[] = {
      {"e5 is sign-extended", qxd::OrvenTime::e5(-2), -2},
      {"e6 as is", qxd::OrvenTime::e6(1'234'567'890'123), 1'234'567'890'123},
      {"e7 by its low 64 bits", qxd::OrvenTime::e7((qxd::i128{1} << 64) + 5), 5},
      {"float stamp hashes 0", qxd::OrvenTime::f6(1234.5), 0},
      {"f5 too", qxd::OrvenTime::f5(-3.0f), 0},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(advance_ticks(t.stamp), t.ticks) << t.what;
    // Both chains start with equal windows. One advances with the stamp under test and the other
    // with an e6 stamp of the expected ticks, so equal windows mean both hashed the same number.
    FriendshipChains x = chains_in_era(), y = chains_in_era();
    ASSERT_TRUE(open_lane(x, filled(9), kCurrentEra));
    ASSERT_TRUE(open_lane(y, filled(9), kCurrentEra));
    advance_lane(x, filled(9), t.stamp, {}, {});
    advance_lane(y, filled(9), qxd::OrvenTime::e6(t.ticks), {}, {});
    EXPECT_EQ(x.lanes[0].window, y.lanes[0].window) << t.what;
    EXPECT_EQ(x.lanes[0].stamp, t.stamp) << t.what;  // the stamp itself is kept as given
  }
}

TEST(Lanes, AdvancingAnUnknownLabelOnlyStamps) {
  base::ManualClock clock;
  clock.advance(std::chrono::seconds(3));
  FriendshipChains c = chains_in_era();
  ASSERT_TRUE(open_lane(c, filled(9), kCurrentEra));
  const FriendshipChains before = c;
  // No lane has label 8, so no window or position moves, and the call does not open a lane for it.
  // The modification time is still set.
  advance_lane(c, filled(8), qxd::OrvenTime::e6(1), {}, {}, clock);
  EXPECT_EQ(c.lanes[0].window, before.lanes[0].window);
  EXPECT_EQ(c.positions, before.positions);
  EXPECT_EQ(c.mutated_osc, qxd::OrvenTime::now(clock));
}

TEST(Lanes, LookupsByLabel) {
  FriendshipChains c = chains_in_era();
  ASSERT_TRUE(open_lane(c, filled(9), kCurrentEra));
  // Set by hand before the advance, so finding it again below also shows that advancing leaves the
  // last ident alone.
  c.last_ident[0] = {4, 5};
  advance_lane(c, filled(9), qxd::OrvenTime::e6(1), {}, {});
  // The result points at the element inside c.lanes, not at a copy, so adding or removing lanes
  // may leave it dangling.
  EXPECT_EQ(lane_of(c, filled(9)), &c.lanes[0]);
  EXPECT_EQ(lane_of(c, filled(8)), nullptr);
  EXPECT_TRUE(std::ranges::equal(newest_key_of(c, filled(9))->span(), key_at(c.lanes[0], 511)));
  EXPECT_FALSE(newest_key_of(c, filled(8)));
  EXPECT_EQ(position_of(c, filled(9)), 1u);
  EXPECT_FALSE(position_of(c, filled(8)));
  EXPECT_TRUE(std::ranges::equal(last_ident_of(c, filled(9)), base::Bytes{4, 5}));
  // An unknown label gives an empty ident, just as a freshly opened lane does, so emptiness does
  // not tell whether the lane exists.
  EXPECT_TRUE(last_ident_of(c, filled(8)).empty());
}

// Lanes of the current (label 1), retired (2), pending (3) and an unknown era (4).
FriendshipChains chains_of_four_eras() {
  FriendshipChains c = chains_in_era();
  // The current era has braid 2 and the retired one 5, so a lookup that reads the wrong era's
  // braid gives a visibly different number.
  c.braid = 2;
  c.retired = retired_era(0, 0x61);
  c.retired->braid = 5;
  c.pending = pending_era(2, 0x71);
  EXPECT_TRUE(open_lane(c, filled(1), kCurrentEra));
  EXPECT_TRUE(open_lane(c, filled(2), kRetiredEra));
  EXPECT_TRUE(open_lane(c, filled(3), kPendingEra));
  EXPECT_TRUE(open_lane(c, filled(4), kCurrentEra));
  // The lane is opened normally and its tag then overwritten, which leaves a lane whose tag
  // matches none of the three eras.
  c.era_tags[3] = 0xDEADBEEF;
  return c;
}

TEST(Lanes, EraOfALane) {
  // Only a lane of the retired era uses that era's braid. Pending lanes, lanes of an unknown era
  // and labels without a lane all fall back to the current braid, 2.
  const FriendshipChains c = chains_of_four_eras();
  struct Case {
    std::uint8_t label;
    EraStatus status;
    std::uint8_t braid;
    bool current;
  } cases[] = {
      {1, EraStatus::current, 2, true},  {2, EraStatus::retired, 5, false}, {3, EraStatus::pending, 2, false},
      {4, EraStatus::none, 2, false},    {5, EraStatus::none, 2, false},  // no lane
  };
  for (const auto& t : cases) {
    EXPECT_EQ(peer_era_status(c, filled(t.label)), t.status) << int(t.label);
    EXPECT_EQ(braid_for(c, filled(t.label)), t.braid) << int(t.label);
    EXPECT_EQ(lane_in_current_era(c, filled(t.label)), t.current) << int(t.label);
  }
  // Without a current era no lane is in it, and a lane of the current tag reads as none.
  FriendshipChains keyless = c;
  // The lane still carries its old tag, but era_tag has nothing to compare it with once the root
  // is gone.
  keyless.lane_root.reset();
  EXPECT_FALSE(lane_in_current_era(keyless, filled(1)));
  EXPECT_EQ(peer_era_status(keyless, filled(1)), EraStatus::none);
}

TEST(Lanes, EraStatusFromAFramesTag) {
  const FriendshipChains c = chains_of_four_eras();
  const std::uint32_t cur = *era_tag(c), ret = c.retired->tag, pen = c.pending->tag;
  FriendshipChains keyless = c;
  keyless.lane_root.reset();
  // A tag equal to two eras: the order current, pending, retired decides.
  FriendshipChains same = c;
  // With both tags equal, checking retired before pending would change the answer for this tag.
  same.retired->tag = pen;
  // status is what is already known about the peer's lane. The frame's tag is consulted only when
  // it is none, and a frame without a tag then counts as current.
  struct Case {
    const char* what;
    const FriendshipChains* chains;
    EraStatus status;
    std::optional<std::uint32_t> tag;
    EraStatus want;
  } cases[] = {
      {"a known status stands", &c, EraStatus::retired, cur, EraStatus::retired},
      {"even without a tag", &c, EraStatus::pending, std::nullopt, EraStatus::pending},
      {"no tag is current", &c, EraStatus::none, std::nullopt, EraStatus::current},
      {"current tag", &c, EraStatus::none, cur, EraStatus::current},
      {"retired tag", &c, EraStatus::none, ret, EraStatus::retired},
      {"pending tag", &c, EraStatus::none, pen, EraStatus::pending},
      {"unknown tag", &c, EraStatus::none, 0xDEADBEEF, EraStatus::none},
      {"current tag without a current era", &keyless, EraStatus::none, cur, EraStatus::none},
      {"pending before retired", &same, EraStatus::none, pen, EraStatus::pending},
  };
  for (const auto& t : cases) EXPECT_EQ(era_status_from_tag(t.status, t.tag, *t.chains), t.want) << t.what;
}

// Fixed once: a lane opened under key 0x51 with label 0x77, and one advance of it.
TEST(Lanes, Pinned) {
  // The other tests rebuild expected values with the same hash functions, so a change inside those
  // would move both sides together. These literal values stay put and would fail.
  FriendshipChains c = chains_in_era();
  ASSERT_TRUE(open_lane(c, filled(0x77), kCurrentEra));
  EXPECT_EQ(base::to_hex(c.anchors[0]), "ba824b617915ec28bfc5daec86ae8920f1b4380042278f725c1f9eae69e34030");
  const base::Bytes part = {'h', 'i'}, data = {0xAA};
  const base::ByteView parts[] = {part};
  // No clock is passed, and the result still repeats on every run: the given stamp enters the
  // hash, while the modification time does not.
  advance_lane(c, filled(0x77), qxd::OrvenTime::e6(1'000'000), parts, data);
  EXPECT_EQ(base::to_hex(newest_key_of(c, filled(0x77))->span()), "7a6e6feb9f20516d7d6ffaefe23fd9f4f19e08631f0e2834772540a70290f234");
}

}  // namespace
}  // namespace qorvat::types
