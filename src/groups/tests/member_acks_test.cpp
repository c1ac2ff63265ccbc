// A member device's acknowledgement is cumulative, counts only for a time we
// hold, and completes the messages every device they are owed to acknowledged.

#include <gtest/gtest.h>

#include <algorithm>

#include "qorvat/groups/member_acks.hpp"
#include "signed_records_testing.hpp"

namespace qorvat::groups::ack_cases {
namespace {

using base::testing::filled;

// In byte order these run B, C, A, unlike the letters, so a list that is merely in order of
// arrival or of name does not pass for a sorted one.
constexpr std::uint8_t A = 0xA1, B = 0x0B, C = 0x5C;

types::PendingRow owed(std::int64_t t, std::vector<std::uint8_t> devices) {
  types::PendingRow row;
  row.orven_time = t;
  for (std::uint8_t d : devices) row.targets.push_back(filled(d));
  // Targets are held in byte order here: {A, B} becomes 0x0B, 0xA1.
  std::ranges::sort(row.targets);
  return row;
}

std::vector<std::int64_t> times(const types::FriendshipChains& chains) {
  std::vector<std::int64_t> out;
  for (const types::PendingRow& r : chains.pending_rows) out.push_back(r.orven_time);
  return out;
}

// An acknowledgement of 300 also covers the row at 200. That row waits for A alone and is
// finished, while the row at 300 still waits for B and just notes A. The last argument, 77,
// becomes the time of the last acknowledgement.
TEST(MemberAcks, UpToThreeHundredFromACompletesTheRowOwedToAAloneAndRecordsAOnTheOther) {
  types::FriendshipChains chains;
  chains.pending_rows = {owed(200, {A}), owed(300, {A, B})};
  EXPECT_EQ(apply_member_ack(chains, 300, filled(A), 77), (std::vector<std::int64_t>{200}));
  ASSERT_EQ(times(chains), (std::vector<std::int64_t>{300}));
  EXPECT_EQ(chains.pending_rows[0].acked, (std::vector<types::Id32>{filled(A)}));
  EXPECT_EQ(chains.last_member_ack, 77);
}

// The row at 100 is older than 150 and owed to A, yet it stays untouched: the time must match a
// held row before anything older is covered, and the stored 5 is not replaced either.
TEST(MemberAcks, ATimeNoHeldRowHasChangesNothingEvenWithOlderRowsHeld) {
  types::FriendshipChains chains;
  chains.pending_rows = {owed(100, {A})};
  chains.last_member_ack = 5;
  EXPECT_TRUE(apply_member_ack(chains, 150, filled(A), 77).empty());
  EXPECT_EQ(times(chains), (std::vector<std::int64_t>{100}));
  EXPECT_TRUE(chains.pending_rows[0].acked.empty());
  EXPECT_EQ(chains.last_member_ack, 5);
}

TEST(MemberAcks, AcknowledgersStaySortedAndOnceAndLaterRowsAreLeftAlone) {
  types::FriendshipChains chains;
  // A later row owed to nobody is not completed by an earlier acknowledgement.
  chains.pending_rows = {owed(100, {A, B, C}), owed(400, {})};
  // C acknowledges twice and must be noted once; none of these calls finishes the row, as B is
  // still owed.
  for (std::uint8_t d : {C, A, C}) EXPECT_TRUE(apply_member_ack(chains, 100, filled(d), 1).empty());
  EXPECT_EQ(chains.pending_rows[0].acked, (std::vector<types::Id32>{filled(C), filled(A)}));  // 0x5C < 0xA1
  EXPECT_EQ(apply_member_ack(chains, 100, filled(B), 2), (std::vector<std::int64_t>{100}));
  EXPECT_EQ(times(chains), (std::vector<std::int64_t>{400}));
}

}  // namespace
}  // namespace qorvat::groups::ack_cases
