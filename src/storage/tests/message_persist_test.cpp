// A conversation's rows stored in its byte table: what is written, what is
// skipped as unchanged, what the loader reads back, and the older integer keys
// cleaned up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "conversation_table_testing.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/keys.hpp"
#include "pelkoro/record.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/message_persist.hpp"
#include "qorvat/storage/message_rows.hpp"
#include "qorvat/storage/row_fields.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;
using conversation::MessageRow;

struct MessagePersistTest : yelb::testing::MemoryVaultTest<0x4D> {
  // The token names both the conversation and the table its rows are stored in, so tests seed and
  // inspect the table through it.
  conversation::Conversation conv = [] {
    conversation::Conversation c;
    c.token = filled(0x72);
    return c;
  }();

  void add(std::int64_t ts, std::string text, bool outgoing = true) {
    MessageRow r;
    r.timestamp = ts;
    r.content = std::move(text);
    r.is_outgoing = outgoing;
    r.notified = true;
    conv.rows.push_back(std::move(r));
  }
  // Loads into a new conversation that shares nothing but the token, so what comes back was read
  // from the vault and not from the rows in memory.
  std::vector<MessageRow> loaded() {
    conversation::Conversation back;
    back.token = conv.token;
    EXPECT_TRUE(load_conversation_rows(back, h.vault));
    return back.rows;
  }
  std::vector<std::string> lines_with(std::string_view part) {
    // Log lines may still be waiting to be written, so they are flushed before the log is read.
    logging::flush_log();
    std::vector<std::string> out;
    for (auto& l : logging::read_log_texts()) {
      if (l.find(part) != std::string::npos) out.push_back(l);
    }
    return out;
  }
  // Log lines name a conversation by the first four bytes of its token, as eight hex digits.
  std::string label() const { return base::to_hex(base::ByteView(conv.token).first(4)); }
  // Adds up the writes of all requests the vault service has seen so far; a test compares the sum
  // before and after a call.
  std::size_t writes_seen() const {
    std::size_t n = 0;
    for (const auto& s : h.service->seen()) n += s.writes.size();
    return n;
  }
};

TEST_F(MessagePersistTest, RowsLoadBackAndUnchangedRowsAreNotWrittenAgain) {
  for (int i = 0; i < 4; ++i) add(100 + i, "row " + std::to_string(i), i % 2 == 0);
  conv.rows[1].marks = {{1, 0, 3, "https://x"}};
  auto first = persist_conversation_snapshot(conv, h.vault);
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_EQ(first->written, 4u);
  EXPECT_TRUE(lines_with("delta persist").empty());  // all new: no line
  std::vector<MessageRow> expected = conv.rows;
  // Links are not set by add(), but the loader fills them from text and marks, so the expected
  // rows need them too.
  for (auto& r : expected) r.links = collect_links(r.content, r.marks);
  EXPECT_EQ(loaded(), expected);

  // Nothing changed: nothing is written.
  const std::size_t before = writes_seen();
  auto again = persist_conversation_snapshot(conv, h.vault);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->written, 0u);
  // The report could say zero while something was still sent, so the requests themselves are
  // counted as well.
  EXPECT_EQ(writes_seen(), before);
  EXPECT_EQ(lines_with("delta persist"),
            std::vector<std::string>{"STORAGE: delta persist \u2014 0 of 4 row(s) written (4 identical, skipped) for "
                                     "conversation " + label()});

  // One row changed and one added: two written, both read back.
  conv.rows[2].delivered = true;
  add(200, "new");
  // Drops the line of the second persist, so that the count below sees the third one alone.
  logging::clear_log();
  auto delta = persist_conversation_snapshot(conv, h.vault);
  ASSERT_TRUE(delta);
  EXPECT_EQ(delta->written, 2u);
  EXPECT_EQ(delta->identical, 3u);
  EXPECT_EQ(lines_with("delta persist").size(), 1u);
  const auto back = loaded();
  ASSERT_EQ(back.size(), 5u);
  EXPECT_TRUE(back[2].delivered);
  EXPECT_EQ(back[4].content, "new");
}

TEST_F(MessagePersistTest, NoRowsTouchesNothing) {
  const std::size_t before = h.service->seen().size();
  auto done = persist_conversation_snapshot(conv, h.vault);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->written, 0u);
  // With no rows the vault is not even read: the number of requests stays the same, not merely the
  // number of writes.
  EXPECT_EQ(h.service->seen().size(), before);
}

TEST_F(MessagePersistTest, ATableHoldingMoreRowsIsReportedAndKeepsThem) {
  for (int i = 0; i < 12; ++i) add(10 + i, "r" + std::to_string(i));
  ASSERT_TRUE(persist_conversation_snapshot(conv, h.vault));
  // Memory now holds two rows fewer than the table. A persist adds and replaces rows but does not
  // take a missing row as a deletion.
  conv.rows.resize(10);
  conv.rows[0].content = "changed";
  ASSERT_TRUE(persist_conversation_snapshot(conv, h.vault));
  EXPECT_EQ(lines_with("durable table holds"),
            std::vector<std::string>{"STORAGE: persist snapshot has 10 row(s) but the durable table holds 12 for "
                                     "conversation " + label() +
                                     " \u2014 RAM is missing rows the vault has (writing anyway; upserts can't erase)"});
  // Twelve stored rows plus one: the text is part of the key, so "changed" is stored beside the
  // old "r0" instead of over it.
  EXPECT_EQ(loaded().size(), 13u);  // the changed row is a new key; nothing was erased
}

TEST_F(MessagePersistTest, IntegerKeysOfHeldRowsAreRemovedAfterTheWrite) {
  // Two rows under the older integer keys, of which the conversation will hold just the first.
  testing::seed_table(h.vault, conv.token,
                      {{std::uint64_t{7}, testing::message_record("seven", 7, true)},
                       {std::uint64_t{8}, testing::message_record("eight", 8, true)}});
  add(7, "seven");
  ASSERT_TRUE(persist_conversation_snapshot(conv, h.vault));
  auto catalog = pelkoro::decode_catalog(**h.vault->get(pelkoro::catalog_key(conv.token)));
  ASSERT_TRUE(catalog);
  const RowKey key = message_row_key(conv.rows[0]);
  // Row 7 has moved to its byte key, while integer key 8 stays: that row is not held in memory, so
  // removing it would lose the message.
  EXPECT_EQ(*catalog, (std::vector<pelkoro::PkValue>{std::uint64_t{8}, base::Bytes(key.begin(), key.end())}));
  // The catalog lists the keys and the rows are stored apart from it, so both have to be checked.
  EXPECT_FALSE(h.vault->get(pelkoro::row_key(conv.token, std::uint64_t{7}))->has_value());
  EXPECT_TRUE(h.vault->get(pelkoro::row_key(conv.token, std::uint64_t{8}))->has_value());
}

TEST_F(MessagePersistTest, IntegerKeysOfHeldRowsAreRemovedWhenNothingElseIsWritten) {
  add(7, "seven");
  const RowKey key = message_row_key(conv.rows[0]);
  const base::Bytes byte_key(key.begin(), key.end());
  // The same message is stored twice, under its integer key and, with identical fields, under its
  // byte key.
  testing::seed_table(h.vault, conv.token,
                      {{std::uint64_t{7}, testing::message_record("seven", 7, true)},
                       {byte_key, stored_row_fields(conv.rows[0])}});
  auto report = persist_conversation_snapshot(conv, h.vault);
  ASSERT_TRUE(report);
  // The row is identical, so nothing counts as written, yet the integer key still has to go.
  // Returning early when there are no changes would leave the duplicate behind.
  EXPECT_EQ(report->written, 0u);
  auto catalog = pelkoro::decode_catalog(**h.vault->get(pelkoro::catalog_key(conv.token)));
  ASSERT_TRUE(catalog);
  EXPECT_EQ(*catalog, (std::vector<pelkoro::PkValue>{byte_key}));
  EXPECT_FALSE(h.vault->get(pelkoro::row_key(conv.token, std::uint64_t{7}))->has_value());
}

TEST_F(MessagePersistTest, AFailedCommitStoresNothing) {
  add(1, "one");
  add(2, "two");
  // Makes the batch request of the coming persist fail.
  h.service->plan(yelb::Fault::error(yelb::RequestKind::batch, "disk full"));
  auto failed = persist_conversation_snapshot(conv, h.vault);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, yelb::YelbError::Kind::Vault);
  EXPECT_TRUE(failed.error().text.starts_with("store: ")) << failed.error().text;
  // Rows and catalog do not end up half stored: the table loads as empty, without an error.
  EXPECT_TRUE(loaded().empty());
  // The next persist writes them.
  ASSERT_TRUE(persist_conversation_snapshot(conv, h.vault));
  EXPECT_EQ(loaded().size(), 2u);
}

}  // namespace
}  // namespace qorvat::storage
