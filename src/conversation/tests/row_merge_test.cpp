#include "qorvat/conversation/row_merge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/conversation/message_stamp.hpp"
#include "qorvat/conversation/row_payload.hpp"

namespace qorvat::conversation {
namespace {

MessageRow merge_row(std::int64_t ts, std::string text, bool outgoing = false) {
  MessageRow r;
  r.timestamp = ts;
  r.content = std::move(text);
  r.is_outgoing = outgoing;
  return r;
}

MessageRow file_of(std::int64_t ts, bool outgoing) {
  MessageRow r = merge_row(ts, "", outgoing);
  r.file = RowFile{.file_hash = base::testing::filled(9), .file_size = 10, .file_name = "a.png"};
  return r;
}

TEST(RowMerge, RowsStayInTimeThenPayloadHashOrder) {
  Conversation c;
  for (std::string t : {"c", "a", "b", "d"}) merge_message_row(c, merge_row(5, t));
  merge_message_row(c, merge_row(9, "z"));
  merge_message_row(c, merge_row(-1, "z"));
  ASSERT_EQ(c.rows.size(), 6u);
  EXPECT_EQ(c.rows.front().timestamp, -1);
  EXPECT_EQ(c.rows.back().timestamp, 9);
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_LT(primitives::blake3(row_payload_bytes(c.rows[i - 1])), primitives::blake3(row_payload_bytes(c.rows[i])));
  }
}

TEST(RowMerge, ADuplicateFoldsItsFlagsIntoTheHeldRow) {
  Conversation c;
  MessageRow first = merge_row(3, "hi", true);
  first.recovered = true;
  first.star = 400;
  merge_message_row(c, first);
  c.row_digest = RowDigest{1, {}};
  MessageRow again = merge_row(3, "hi", false);  // direction takes no part
  again.delivered = true;
  again.recovered = true;
  again.star = -500;
  again.ref_kind = 8;
  again.ref_ts = 2;
  merge_message_row(c, again);
  ASSERT_EQ(c.rows.size(), 1u);
  EXPECT_FALSE(c.row_digest);
  const MessageRow& r = c.rows[0];
  EXPECT_TRUE(r.is_outgoing);
  EXPECT_TRUE(r.delivered);
  EXPECT_TRUE(r.recovered);
  EXPECT_EQ(r.star, -500);
  EXPECT_EQ(r.ref_kind, 8);
  EXPECT_EQ(r.ref_ts, 2);
  MessageRow unrecovered = merge_row(3, "hi");
  unrecovered.star = 300;
  merge_message_row(c, unrecovered);
  EXPECT_FALSE(c.rows[0].recovered);
  EXPECT_EQ(c.rows[0].star, -500);
}

TEST(RowMerge, ABlankRowAndTheFileRowOfItsSlotBecomeOne) {
  for (bool file_first : {true, false}) {
    Conversation c;
    MessageRow blank = merge_row(4, "", true);
    blank.delivered = true;
    if (file_first) {
      merge_message_row(c, file_of(4, true));
      merge_message_row(c, blank);
    } else {
      merge_message_row(c, blank);
      merge_message_row(c, file_of(4, true));
    }
    ASSERT_EQ(c.rows.size(), 1u) << file_first;
    EXPECT_TRUE(c.rows[0].file);
    EXPECT_TRUE(c.rows[0].delivered);
  }
  Conversation call;
  MessageRow wave = merge_row(4, "", true);
  wave.wave_out = 2;
  merge_message_row(call, file_of(4, true));
  merge_message_row(call, wave);
  EXPECT_EQ(call.rows.size(), 2u);  // a call row is never folded into a file row
}

TEST(RowMerge, AConfirmedRowReplacesARecoveredOne) {
  Conversation c;
  MessageRow recovered = merge_row(7, "guess");
  recovered.recovered = true;
  merge_message_row(c, recovered);
  merge_message_row(c, merge_row(7, "the real text"));
  ASSERT_EQ(c.rows.size(), 1u);
  EXPECT_EQ(c.rows[0].content, "the real text");
  EXPECT_FALSE(c.rows[0].recovered);
}

// Rows of one tick are ordered by their payload hash; a confirmed row that
// replaces a recovered one goes to its own place in that order.
TEST(RowMerge, AReplacedRecoveredRowLeavesTheRowsSorted) {
  const auto hash = [](const MessageRow& r) { return primitives::blake3(row_payload_bytes(r)); };
  std::vector<MessageRow> three = {merge_row(5, "a"), merge_row(5, "b"), merge_row(5, "c")};
  std::ranges::sort(three, {}, hash);
  three[0].recovered = true;  // the recovered row sorts first
  // A confirmed row whose payload hashes above every other.
  MessageRow confirmed;
  for (int i = 0;; ++i) {
    confirmed = merge_row(5, "confirmed " + std::to_string(i));
    if (hash(confirmed) > hash(three[2])) break;
  }
  Conversation c;
  merge_message_row(c, merge_row(4, "before"));
  // The recovered row comes last: a confirmed row arriving while it is held would replace it.
  for (const MessageRow& r : {three[1], three[2], three[0]}) merge_message_row(c, r);
  ASSERT_EQ(c.rows.size(), 4u);
  ASSERT_TRUE(c.rows[1].recovered);
  merge_message_row(c, merge_row(6, "after"));
  merge_message_row(c, confirmed);
  std::vector<std::string> got;
  for (const MessageRow& r : c.rows) got.push_back(r.content);
  EXPECT_EQ(got, (std::vector<std::string>{"before", three[1].content, three[2].content, confirmed.content, "after"}));
}

// Many rows merged out of order, then every one again: the searches of a
// row's tick find the held copy, the file row and the recovered row wherever
// they sit in a long list.
TEST(RowMerge, SearchesFindTheRowsOfTheTickInALongList) {
  Conversation c;
  std::vector<MessageRow> all;
  for (std::int64_t t = 0; t < 60; ++t) {
    all.push_back(merge_row(t * 7 % 60, "x"));
    all.push_back(merge_row(t * 7 % 60, "y" + std::to_string(t), t % 2 == 0));
  }
  for (const MessageRow& r : all) merge_message_row(c, r);
  ASSERT_EQ(c.rows.size(), all.size());
  for (MessageRow r : all) {
    r.delivered = true;
    merge_message_row(c, r);
  }
  ASSERT_EQ(c.rows.size(), all.size());
  EXPECT_TRUE(std::ranges::all_of(c.rows, &MessageRow::delivered));
  const auto key = [](const MessageRow& r) {
    return std::pair(r.timestamp, primitives::blake3(row_payload_bytes(r)));
  };
  EXPECT_TRUE(std::ranges::is_sorted(c.rows, {}, key));

  // A blank companion of a file row in the middle of the list folds into it.
  merge_message_row(c, file_of(31, true));
  MessageRow blank = merge_row(31, "", true);
  blank.notified = true;
  merge_message_row(c, blank);
  ASSERT_EQ(c.rows.size(), all.size() + 1);
  const auto file_row = std::ranges::find_if(c.rows, [](const MessageRow& r) { return r.file.has_value(); });
  ASSERT_NE(file_row, c.rows.end());
  EXPECT_TRUE(file_row->notified);

  // A recovered row in the middle gives way to the confirmed one.
  MessageRow guess = merge_row(45, "guess");
  guess.recovered = true;
  merge_message_row(c, guess);
  merge_message_row(c, merge_row(45, "real"));
  EXPECT_EQ(c.rows.size(), all.size() + 2);
  EXPECT_EQ(std::ranges::count_if(c.rows, &MessageRow::recovered), 0);
  EXPECT_TRUE(std::ranges::is_sorted(c.rows, {}, key));
}

TEST(RowMerge, CallOutcomesMergeByRank) {
  struct Case {
    std::uint8_t held, given;
    std::uint32_t held_secs, given_secs;
    std::uint8_t out;
    std::uint32_t secs;
  };
  const Case cases[] = {
      {6, 2, 0, 0, 2, 0}, {5, 6, 0, 0, 5, 0}, {2, 2, 30, 20, 2, 30}, {0, 3, 30, 20, 3, 20}, {4, 0, 10, 99, 4, 10},
  };
  for (const Case& c : cases) {
    MessageRow r;
    r.wave_out = c.held;
    r.wave_secs = c.held_secs;
    merge_wave_outcome(r, c.given_secs, c.given, {});
    EXPECT_EQ(r.wave_out, c.out) << int(c.held) << "<-" << int(c.given);
    EXPECT_EQ(r.wave_secs, c.secs) << int(c.held) << "<-" << int(c.given);
  }
}

// Many rows at once end as they would one after the other: rows of new times
// (among them copies, a blank row with its file row, a recovered row and its
// confirmation), rows of held times, and rows before, between and after the
// held ones.
TEST(RowMerge, ABatchEndsAsTheRowsMergedOneByOne) {
  Conversation held;
  for (std::int64_t t : {10, 20, 30, 40}) merge_message_row(held, merge_row(t, "held " + std::to_string(t), t % 20 == 0));
  MessageRow recovered = merge_row(25, "again", true);
  recovered.recovered = true;
  MessageRow delivered_copy = merge_row(5, "early");
  delivered_copy.delivered = true;
  const std::vector<MessageRow> batch = {
      merge_row(5, "early"), merge_row(50, "late"), merge_row(15, "between"), delivered_copy,
      merge_row(20, "held 20", true), merge_row(20, "another at 20"), file_of(35, true), merge_row(35, "", true),
      recovered, merge_row(25, "again", true), merge_row(1, "b"), merge_row(1, "a"), merge_row(40, "held 40", false),
  };
  Conversation one_by_one = held;
  for (const MessageRow& r : batch) merge_message_row(one_by_one, r);
  Conversation at_once = held;
  (void)conversation_row_digest(at_once);
  ASSERT_TRUE(at_once.row_digest);
  merge_message_rows(at_once, batch);
  EXPECT_EQ(at_once.rows, one_by_one.rows);
  EXPECT_FALSE(at_once.row_digest);

  Conversation empty;
  merge_message_rows(empty, batch);
  Conversation empty_one_by_one;
  for (const MessageRow& r : batch) merge_message_row(empty_one_by_one, r);
  EXPECT_EQ(empty.rows, empty_one_by_one.rows);
}

TEST(MessageStamp, StaysStrictlyIncreasingAcrossThreads) {
  const std::int64_t first = next_message_stamp(1000);
  EXPECT_GT(next_message_stamp(first - 10), first);  // a clock that went back
  constexpr int kPerThread = 2000;
  std::vector<std::vector<std::int64_t>> seen(4);
  {
    std::vector<std::jthread> threads;
    for (auto& out : seen) {
      threads.emplace_back([&out] {
        for (int i = 0; i < kPerThread; ++i) out.push_back(next_message_stamp(0));
      });
    }
  }
  std::vector<std::int64_t> all;
  for (const auto& s : seen) {
    for (std::size_t i = 1; i < s.size(); ++i) EXPECT_GT(s[i], s[i - 1]);
    all.insert(all.end(), s.begin(), s.end());
  }
  std::ranges::sort(all);
  EXPECT_EQ(std::ranges::adjacent_find(all), all.end());  // no stamp handed out twice
}

}  // namespace
}  // namespace qorvat::conversation
