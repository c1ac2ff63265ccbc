#include <gtest/gtest.h>

#include "primitives/blake3.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/conversation/row_payload.hpp"

namespace qorvat::conversation {
namespace {

MessageRow text_row(std::int64_t ts, std::string text) {
  MessageRow r;
  r.timestamp = ts;
  r.content = std::move(text);
  return r;
}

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
  auto ctl = text_row(1, "");
  ctl.control = ControlValue{};
  auto gone = text_row(2, "bye");
  gone.deleted = true;
  skipped.rows = {ctl, gone};
  EXPECT_EQ(conversation_row_digest(skipped), RowDigest{});
}

TEST(RowDigest, ChainsRowsInListOrder) {
  Conversation c;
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
  c.row_digest.reset();
  const auto after = conversation_row_digest(c);
  EXPECT_EQ(after.count, 1u);
  EXPECT_EQ(after.digest, chain(Id32{}, c.rows[0]));
}

}  // namespace
}  // namespace qorvat::conversation
