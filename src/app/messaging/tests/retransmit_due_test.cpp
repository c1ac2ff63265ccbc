// The due rule of timed retransmission: the back-off between tries, the give-up
// on the eighth, and the wait for the chains a message was committed under to
// be on disk.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/app/messaging/retransmit.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
constexpr std::int64_t kTickSecond = qxd::OrvenTime::ticks_per_second;
constexpr std::int64_t kRowTime = 1'000 * kTickSecond;

types::PendingRow committed_row(std::int64_t time, std::uint64_t change) {
  types::PendingRow row;
  row.orven_time = time;
  row.ciphertext = {1, 2, 3};
  row.msg_hp = filled(0x4D);
  row.prev_msg_hp = filled(0x50);
  row.next_attempt = time + kTickSecond;
  row.committed_change = change;
  return row;
}

TEST(RetransmitDue, TriesBackOffAndGiveUpOnTheEighth) {
  std::vector<types::PendingRow> rows{committed_row(kRowTime, 1)};
  // Due a second after its commit, then 1, 2, 4, 8, 16, 30 and 30 s after each try.
  const std::int64_t waits[] = {1, 1, 2, 4, 8, 16, 30, 30};
  std::int64_t now = kRowTime;
  for (std::size_t i = 0; i < std::size(waits); ++i) {
    SCOPED_TRACE(i);
    now += waits[i] * kTickSecond;
    EXPECT_TRUE(ui::collect_due_retransmits(rows, now - 1, 1).empty()) << "sent before its time";
    const auto due = ui::collect_due_retransmits(rows, now, 1);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].attempt, i + 1);
    EXPECT_EQ(due[0].last, i + 1 == 8);
    EXPECT_EQ(due[0].frame, rows[0].ciphertext);
    EXPECT_EQ(due[0].orven_time, kRowTime);
    EXPECT_EQ(due[0].msg_hp, filled(0x4D));
    EXPECT_EQ(ui::retransmissions_of(rows[0]), i + 1);
    EXPECT_EQ(rows[0].attempts, i + 2);  // stored: one more than the retransmissions
    EXPECT_TRUE(ui::collect_due_retransmits(rows, now, 1).empty()) << "sent twice at one due time";
  }
  EXPECT_TRUE(ui::collect_due_retransmits(rows, now + 3600 * kTickSecond, 1).empty()) << "a ninth try";
}

TEST(RetransmitDue, WaitsForTheChainsItWasCommittedUnder) {
  std::vector<types::PendingRow> rows{committed_row(kRowTime, 3), committed_row(kRowTime + 1, 5)};
  const std::int64_t late = kRowTime + 60 * kTickSecond;
  // Only the change-3 chains are on disk (the write of change 5 failed).
  auto due = ui::collect_due_retransmits(rows, late, 3);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].orven_time, kRowTime);
  EXPECT_EQ(rows[1].attempts, 1) << "a waiting row counted a try";
  EXPECT_EQ(rows[1].next_attempt, kRowTime + 1 + kTickSecond);
  EXPECT_TRUE(ui::collect_due_retransmits(rows, late, 4).empty());
  // A later write lands: the row is sent at once, as its first retransmission.
  due = ui::collect_due_retransmits(rows, late, 6);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].orven_time, kRowTime + 1);
  EXPECT_EQ(due[0].attempt, 1);
}

}  // namespace
}  // namespace qorvat::testing
