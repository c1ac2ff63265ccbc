/*
 * Turns friendship chains and the conversations that share their token into one progress row per
 * friendship, then publishes the rows through a shared slot. Rows follow the order of the
 * friendship list, and the builder also leaves a computed digest cached in the conversation it
 * matched. A slot holds one whole list at a time: a rebuild replaces it and readers take
 * snapshots. The last part covers the text of a table problem, which is its kind, a colon and its
 * message.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/testing/bytes.hpp"
#include "qorvat/storage/friendship_progress.hpp"
#include "qorvat/storage/row_problem.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;

// The two columns belong together by index but may differ in length, so tests can pass more labels
// than times or the reverse.
types::FriendshipChains chains_with(std::vector<Id32> labels, std::vector<std::optional<std::int64_t>> times) {
  types::FriendshipChains c;
  c.lane_labels = std::move(labels);
  c.last_received_time = std::move(times);
  return c;
}

TEST(FriendshipProgress, MarkedEntriesCoverBothColumnsAndPresentTimesOnly) {
  // Label 2 has a null time and label 4 has no time at all, so both are left out; the negative
  // time -7 is present and therefore counts.
  auto c = chains_with({filled(1), filled(2), filled(3), filled(4)}, {5, std::nullopt, -7});
  EXPECT_EQ(collect_marked_entries(c), (std::vector<MarkedEntry>{{filled(1), 5}, {filled(3), -7}}));
  // The second time has no label to go with it, so pairing stops at the shorter column.
  auto short_ids = chains_with({filled(1)}, {5, 6});
  EXPECT_EQ(collect_marked_entries(short_ids), (std::vector<MarkedEntry>{{filled(1), 5}}));
}

TEST(FriendshipProgress, RecordsPerFriendship) {
  const Id32 with_conv = filled(0xA0), without_conv = filled(0xB0);
  auto a = chains_with({filled(1), filled(2)}, {std::int64_t{-3}, std::int64_t{-9}});
  a.token = filled(0x70);
  a.era_index = 4;
  a.lane_root = base::Secret<32>(std::span<const std::uint8_t, 32>(filled(0x55)));
  auto b = chains_with({filled(3)}, {std::nullopt});
  b.era_index = 2;
  types::FriendshipList friendships = {{with_conv, a}, {without_conv, b}};

  std::vector<conversation::Conversation> convs(3);
  convs[0].token = filled(0x01);
  convs[1].token = with_conv;
  convs[1].rows.resize(2);
  convs[1].rows[0].content = "x";
  convs[1].rows[1].content = "y";
  convs[2].token = with_conv;  // only the first match counts
  const auto digest = conversation::conversation_row_digest(convs[1]);
  // Empties the cache so that the later check on row_digest passes only if
  // build_friendship_progress filled it.
  convs[1].row_digest.reset();

  const auto rows = build_friendship_progress(friendships, convs);
  ASSERT_EQ(rows.size(), 2u);
  // Negative times are never greater than the starting 0.
  EXPECT_EQ(rows[0].newest, 0);
  EXPECT_EQ(rows[0].marked.size(), 2u);
  EXPECT_EQ(rows[0].chain_value, filled(0x70));
  EXPECT_EQ(rows[0].row_count, 2u);
  EXPECT_EQ(rows[0].digest, digest.digest);
  EXPECT_TRUE(convs[1].row_digest);  // the cache was filled on the way
  EXPECT_EQ(rows[0].era_index, 4u);
  EXPECT_EQ(rows[0].era_tag, types::era_tag_of_key(filled(0x55)));

  // Nothing matches this token, so the row is still produced, with a zero count and digest.
  EXPECT_EQ(rows[1].row_count, 0u);
  EXPECT_EQ(rows[1].digest, Id32{});
  EXPECT_EQ(rows[1].era_tag, 0u);
  EXPECT_TRUE(rows[1].marked.empty());

  // The largest present time wins: 8, then a gap, then 30 gives 30.
  auto newest = chains_with({filled(1), filled(2), filled(3)}, {std::int64_t{8}, std::nullopt, std::int64_t{30}});
  std::vector<conversation::Conversation> none;
  EXPECT_EQ(build_friendship_progress({{with_conv, newest}}, none)[0].newest, 30);
}

TEST(FriendshipProgress, SlotSwapsWholeLists) {
  auto slot = std::make_shared<FriendshipProgressSlot>();
  EXPECT_TRUE(slot->snapshot().empty());
  types::FriendshipList friendships = {{filled(1), chains_with({filled(1)}, {std::int64_t{3}})}};
  std::vector<conversation::Conversation> convs;
  friendship_progress_rows(friendships, convs, *slot);
  std::vector<FriendshipProgress> seen;
  // The thread holds its own shared_ptr to the slot, and seen is read after the join, so the two
  // threads do not touch it at once.
  std::thread reader([&, s = slot] { seen = s->snapshot(); });
  reader.join();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].newest, 3);
  // An empty list replaces the earlier rows instead of being merged into them.
  friendship_progress_rows({}, convs, *slot);
  EXPECT_TRUE(slot->snapshot().empty());
}

TEST(RowProblem, Texts) {
  EXPECT_EQ(corrupt_row_fmt(pelkoro::TableError::corrupt("wal missing superroot")), "corrupt: wal missing superroot");
  EXPECT_EQ(corrupt_row_fmt(pelkoro::TableError::store("Vault: vault thread gone")), "store: Vault: vault thread gone");
  EXPECT_EQ(corrupt_row_fmt(pelkoro::TableError::store("")), "store: ");
  // A placeholder inside the problem's text stays as it is.
  EXPECT_EQ(corrupt_row_fmt(pelkoro::TableError::corrupt("row field {} x")), "corrupt: row field {} x");
}

}  // namespace
}  // namespace qorvat::storage
