/*
 * Checks the row digest and its cache, how conversations and history states are built, and the
 * message stamps. The digest tests recompute the chain by hand from the payload bytes and compare
 * it with the library's result. The stamp test shares one process-wide counter among threads, so
 * it compares stamps with each other and not with fixed numbers.
 */
#include <gtest/gtest.h>

#include "primitives/blake3.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/conversation/message_stamp.hpp"
#include "qorvat/conversation/row_payload.hpp"
#include "qorvat/types/friendship_chains.hpp"

#include <thread>
#include <vector>

namespace qorvat::conversation {
namespace {

MessageRow text_row(std::int64_t ts, std::string text) {
  MessageRow r;
  r.timestamp = ts;
  r.content = std::move(text);
  return r;
}

// One step of the expected digest. The leaf hashes the row's time, as eight little-endian bytes,
// followed by the 32-byte hash of its payload; the link then hashes the previous digest followed
// by that leaf. The chain starts from the zero id.
Id32 chain(const Id32& prev, const MessageRow& row) {
  std::array<std::uint8_t, 40> leaf_in{};
  base::store_u64_le(leaf_in.data(), static_cast<std::uint64_t>(row.timestamp));
  const auto ph = primitives::blake3(row_payload_bytes(row));
  std::copy(ph.begin(), ph.end(), leaf_in.begin() + 8);
  const auto leaf = primitives::blake3(leaf_in);
  base::Bytes link(prev.begin(), prev.end());
  link.insert(link.end(), leaf.begin(), leaf.end());
  return primitives::blake3(link);
}

TEST(RowDigest, EmptyAndSkippedRowsGiveZero) {
  Conversation empty;
  EXPECT_EQ(conversation_row_digest(empty), RowDigest{});

  Conversation skipped;
  // A control row and a deleted row both stay out of the digest, so a list of just these two
  // equals an empty one.
  auto ctl = text_row(1, "");
  ctl.control = ControlValue{};
  auto gone = text_row(2, "bye");
  gone.deleted = true;
  skipped.rows = {ctl, gone};
  EXPECT_EQ(conversation_row_digest(skipped), RowDigest{});
}

TEST(RowDigest, ChainsRowsInListOrder) {
  Conversation c;
  // Its time is -5 yet it stands between 10 and 12: the digest follows the list and does not sort
  // by time.
  auto file = text_row(-5, "");
  file.file = RowFile{0, {}, 9, "a.txt", std::nullopt};
  c.rows = {text_row(10, "hi"), file, text_row(12, "there")};
  Id32 want{};
  for (const auto& r : c.rows) want = chain(want, r);
  const auto d = conversation_row_digest(c);
  EXPECT_EQ(d.count, 3u);
  EXPECT_EQ(d.digest, want);

  // Another order is another digest.
  Conversation swapped = c;
  // Without the reset, a digest cached before the swap could answer for the new order.
  swapped.row_digest.reset();
  std::swap(swapped.rows[0], swapped.rows[2]);
  EXPECT_NE(conversation_row_digest(swapped).digest, want);
}

TEST(RowDigest, CacheAnswersUntilCleared) {
  Conversation c;
  c.rows = {text_row(1, "a"), text_row(2, "b")};
  const auto first = conversation_row_digest(c);
  ASSERT_TRUE(c.row_digest);
  c.rows[1].deleted = true;
  EXPECT_EQ(conversation_row_digest(c), first);  // still the cached value
  // Code that edits rows in place has to clear the cache itself. Afterwards the deleted second row
  // no longer counts, which leaves one.
  c.row_digest.reset();
  const auto after = conversation_row_digest(c);
  EXPECT_EQ(after.count, 1u);
  EXPECT_EQ(after.digest, chain(Id32{}, c.rows[0]));
}


Id32 conv_id(std::uint8_t b) {
  Id32 id;
  id.fill(b);
  return id;
}

TEST(Conversation, BuiltFromParticipants) {
  const Id32 a = conv_id(1), b = conv_id(2);
  // Out of order and with b twice: the participants come out sorted and unique, and the token is
  // computed over that list.
  const Id32 ab[] = {b, a, b};
  const Conversation c = Conversation::from_participants(ab);
  EXPECT_EQ(c.participants, (std::vector<Id32>{a, b}));
  const Id32 sorted[] = {a, b};
  EXPECT_EQ(c.token, types::compute_friendship_id(sorted));
  EXPECT_FALSE(c.keyed_by_token);
  EXPECT_FALSE(c.history || c.row_digest || c.hydrated || c.history_behind);
  const Id32 ba[] = {b, a};
  EXPECT_EQ(Conversation::from_participants(ba).token, c.token) << "order does not matter";

  const Id32 twice[] = {a, a};
  const Conversation one = Conversation::from_participants(twice);
  EXPECT_EQ(one.participants.size(), 1u);
  const Id32 single[] = {a};
  EXPECT_EQ(one.token, types::compute_friendship_id(single));

  // A given token is kept as it is, while the participants are still sorted.
  const Conversation given = Conversation::with_token(conv_id(9), ba);
  EXPECT_EQ(given.token, conv_id(9));
  EXPECT_TRUE(given.keyed_by_token);
  EXPECT_EQ(given.participants, (std::vector<Id32>{a, b}));
}

TEST(Conversation, HistoryStates) {
  const HistoryState stored = HistoryState::stored(-5, true);
  EXPECT_EQ(stored.hist_oldest, -5);
  EXPECT_TRUE(stored.hist_complete && stored.complete_as_stored);
  EXPECT_FALSE(stored.resync || stored.parked || stored.pending_request);
  const HistoryState armed = HistoryState::armed();
  // The largest possible value, so no time can compare later than it.
  EXPECT_EQ(armed.hist_oldest, std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(armed.resync);
  EXPECT_FALSE(armed.hist_complete || armed.complete_as_stored || armed.pending_request);
}

TEST(MessageStamp, StrictlyIncreasingOnEveryThread) {
  constexpr int kThreads = 8, kEach = 2000;
  std::vector<std::vector<std::int64_t>> seen(kThreads);
  {
    // The threads join when this vector is destroyed at the end of the block, so the reads below
    // see finished lists. Each thread appends to its own list, which is why no lock is needed.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&seen, t] {
        // Every thread asks with the same clock reading: only the stamp keeps them apart.
        for (int i = 0; i < kEach; ++i) seen[t].push_back(next_message_stamp(1'000));
      });
    }
  }
  std::vector<std::int64_t> all;
  for (const auto& s : seen) {
    EXPECT_TRUE(std::ranges::is_sorted(s, std::less_equal<>{}) && std::ranges::adjacent_find(s) == s.end());
    all.insert(all.end(), s.begin(), s.end());
  }
  // Sorting puts equal stamps from different threads side by side, where a check of neighbours
  // finds them.
  std::ranges::sort(all);
  EXPECT_EQ(std::ranges::adjacent_find(all), all.end()) << "no stamp handed out twice";
  const std::int64_t last = all.back();
  // A clock reading behind the last stamp must still give a later stamp.
  EXPECT_GT(next_message_stamp(last - 10), last);
  // Raising moves the floor to last + 100, so even a clock reading of 0 gives last + 101.
  raise_message_stamp(last + 100);
  EXPECT_EQ(next_message_stamp(0), last + 101);
}

}  // namespace
}  // namespace qorvat::conversation
