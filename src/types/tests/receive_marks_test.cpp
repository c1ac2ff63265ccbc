/*
 * Exercises the per-lane record of what was last received, the weave hash and the buffer of frames
 * that arrived ahead of a gap. Most tests start from chains with a single lane labelled with 9s
 * and use label 8 for a lane that does not exist. That shows both what a call stores and what it
 * leaves alone when the label is unknown.
 */
#include "qorvat/types/receive_marks.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "chains_testing.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/types/lanes.hpp"

namespace qorvat::types {
namespace {

using testing::chains_in_era;
using testing::filled;

// The lane lands at index 0, which is why the tests read anchors[0] and last_received_hash[0]
// directly.
FriendshipChains one_lane() {
  FriendshipChains c = chains_in_era();
  EXPECT_TRUE(open_lane(c, filled(9), kCurrentEra));
  return c;
}

TEST(ReceiveMarks, ThePreviousHashALaneExpects) {
  FriendshipChains c = one_lane();
  const Id32 anchor = c.anchors[0];
  // The result is empty on a match and otherwise carries the hash the lane expected. Before
  // anything is received, that is the lane's anchor.
  EXPECT_EQ(check_prev_hash(c, filled(9), anchor), std::nullopt);
  EXPECT_EQ(check_prev_hash(c, filled(9), filled(0x31)), anchor);

  // A received hash takes the anchor's place, so the anchor that matched above is refused from
  // here on.
  set_last_received_hash(c, filled(9), filled(0x31));
  EXPECT_EQ(check_prev_hash(c, filled(9), filled(0x31)), std::nullopt);
  EXPECT_EQ(check_prev_hash(c, filled(9), anchor), filled(0x31));

  // A label without a lane never matches, not even 32 zero bytes.
  EXPECT_EQ(check_prev_hash(c, filled(8), anchor), Id32{});
  EXPECT_EQ(check_prev_hash(c, filled(8), Id32{}), Id32{});
}

// The first question includes equality: with 10 received, asking since 10 is true and since 11 is
// false. The second wants the exact time. Compared as unsigned numbers, -5 would count as later
// than 3 and the last row would turn true.
TEST(ReceiveMarks, ReceivedSinceAndAtCompareSignedTimes) {
  struct Case {
    const char* what;
    std::uint8_t label;
    std::optional<std::int64_t> last;
    std::int64_t asked;
    bool since;
    bool at;
  } cases[] = {
      {"no lane", 8, 10, 5, false, false},
      {"no lane, that time", 8, 10, 10, false, false},
      {"nothing received", 9, std::nullopt, -100, false, false},
      {"received later", 9, 10, 5, true, false},
      {"received at that time", 9, 10, 10, true, true},
      {"received earlier", 9, 10, 11, false, false},
      {"negative times", 9, -5, -6, true, false},
      {"negative, at that time", 9, -5, -5, true, true},
      {"negative before positive", 9, -5, 3, false, false},
  };
  for (const auto& t : cases) {
    FriendshipChains c = one_lane();
    if (t.last) set_last_received_time(c, filled(9), *t.last);
    EXPECT_EQ(received_since(c, filled(t.label), t.asked), t.since) << t.what;
    EXPECT_EQ(received_at(c, filled(t.label), t.asked), t.at) << t.what;
  }
}

TEST(ReceiveMarks, SettersAndTheirStamps) {
  base::ManualClock clock;
  // If now were 0, a stamped chain could not be told from an unstamped one.
  clock.advance(std::chrono::minutes(3));
  const std::int64_t now = qxd::OrvenTime::now(clock);
  const base::Bytes ident = {1, 2, 3};
  struct Case {
    const char* what;
    std::uint8_t label;
    int setter;  // 0 time, 1 hash, 2 ident
    // Setting the time takes no clock and leaves the stamp at 0. The hash and ident setters stamp
    // even when the label has no lane and nothing is stored.
    bool stamps;
  } cases[] = {
      {"time", 9, 0, false},          {"time without a lane", 8, 0, false},
      {"hash", 9, 1, true},           {"hash without a lane", 8, 1, true},
      {"ident", 9, 2, true},          {"ident without a lane", 8, 2, true},
  };
  for (const auto& t : cases) {
    FriendshipChains c = one_lane();
    const FriendshipChains before = c;
    switch (t.setter) {
      case 0: set_last_received_time(c, filled(t.label), 42); break;
      case 1: set_last_received_hash(c, filled(t.label), filled(0x31), clock); break;
      case 2: set_last_ident(c, filled(t.label), ident, clock); break;
    }
    EXPECT_EQ(c.mutated_osc, t.stamps ? now : 0) << t.what;
    const bool lands = t.label == 9;
    // Each setter may touch only its own field, so the other two must still be empty after every
    // case.
    EXPECT_EQ(c.last_received_time[0], lands && t.setter == 0 ? std::optional<std::int64_t>(42) : std::nullopt)
        << t.what;
    EXPECT_EQ(c.last_received_hash[0], lands && t.setter == 1 ? std::optional<Id32>(filled(0x31)) : std::nullopt)
        << t.what;
    EXPECT_EQ(c.last_ident[0], lands && t.setter == 2 ? ident : base::Bytes{}) << t.what;
    // An unknown label must not open a lane as a side effect.
    EXPECT_EQ(c.lane_count(), 1u) << t.what;
  }
}

TEST(ReceiveMarks, WeaveHashesTimeMessageHashAndData) {
  base::ManualClock clock;
  clock.advance(std::chrono::seconds(9));
  FriendshipChains c = one_lane();
  const base::Bytes data = {0xD0, 0xD1};
  record_weave(c, -2, filled(0x55), data, clock);
  base::ByteWriter w;
  // The signed time is written as its two's complement, so -2 becomes FE followed by seven FF
  // bytes.
  w.text("QORVAT_WEAVE_v").u8(1).u64_le(static_cast<std::uint64_t>(std::int64_t{-2})).bytes(filled(0x55)).bytes(data);
  EXPECT_EQ(c.last_received_weave, primitives::blake3(w.view()));
  EXPECT_EQ(c.last_incorporated_hp, filled(0x55));
  EXPECT_EQ(c.mutated_osc, qxd::OrvenTime::now(clock));
}

// The payload byte is what tells apart two entries with equal label and time.
GapEntry gap(std::uint8_t label, std::int64_t time, std::uint8_t payload = 0) {
  return GapEntry{{payload}, filled(label), time, filled(0x20), {filled(0x21), filled(0x22)}};
}

TEST(GapBuffer, HoldsOnePerLabelAndTimeAndAtMost256) {
  FriendshipChains c;
  buffer_gap_frame(c, gap(1, 10, 0xA));
  buffer_gap_frame(c, gap(1, 10, 0xB));  // same label and time: ignored
  buffer_gap_frame(c, gap(2, 10));       // same time, another lane
  buffer_gap_frame(c, gap(1, 11));
  ASSERT_EQ(c.gap_buffer.size(), 3u);
  EXPECT_EQ(c.gap_buffer[0].ciphertext, base::Bytes{0xA});
  EXPECT_EQ(c.gap_buffer[0].carried[1], filled(0x22));

  FriendshipChains full;
  // Fills the buffer exactly, with times 0 to 255 on one label.
  for (std::int64_t t = 0; t < 256; ++t) buffer_gap_frame(full, gap(1, t));
  ASSERT_EQ(full.gap_buffer.size(), 256u);
  // The duplicate check has to come before eviction. In the other order this repeat would drop
  // time 0 and add nothing new.
  buffer_gap_frame(full, gap(1, 255));  // a repeat does not push the oldest out
  EXPECT_EQ(full.gap_buffer.front().orven_time, 0);
  buffer_gap_frame(full, gap(1, 256));  // the 257th distinct entry does
  ASSERT_EQ(full.gap_buffer.size(), 256u);
  EXPECT_EQ(full.gap_buffer.front().orven_time, 1);
  EXPECT_EQ(full.gap_buffer.back().orven_time, 256);
  // The dropped entry's key may come again.
  buffer_gap_frame(full, gap(1, 0));
  EXPECT_EQ(full.gap_buffer.back().orven_time, 0);
}

}  // namespace
}  // namespace qorvat::types
