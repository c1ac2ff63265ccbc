// A conversation's rows and state read back from the vault.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "conversation_table_testing.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/contact_state.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;
using pelkoro::Row;
using testing::message_record;
using testing::row_key16;
using testing::seed_table;

struct ConversationRowsTest : yelb::testing::MemoryVaultTest<0x3C> {
  conversation::Conversation conv = [] {
    conversation::Conversation c;
    c.token = filled(0x70);
    return c;
  }();

  std::vector<std::string> contents() const {
    std::vector<std::string> out;
    for (const auto& r : conv.rows) out.push_back(r.content);
    return out;
  }
  void put(std::string_view name, std::span<const std::uint8_t, 32> id, base::ByteView bytes) {
    ASSERT_TRUE(h.vault->put(entry_key(name, id), bytes));
  }
};

TEST_F(ConversationRowsTest, RowsLoadInKeyOrder) {
  Row untimed = {{"content", std::string("untimed")}};
  seed_table(h.vault, conv.token,
             {{row_key16(9), message_record("nine", 9)},
              {row_key16(5, 2), message_record("five-b", 5)},
              {row_key16(3), message_record("three", 3, true)},
              {row_key16(5, 1), message_record("five-a", 5)},
              {row_key16(7, 1), message_record("seven-key16", 7)},
              {std::uint64_t{7}, message_record("seven-int", 7)},
              {row_key16(12), untimed},
              // Ignored keys: text, a byte key of another length.
              {std::string("note"), message_record("text key", 1)},
              {base::Bytes(15, 0), message_record("short key", 1)},
              // A record that is not a row.
              {row_key16(10), Row{{"body", std::string("no content")}}}});
  conv.rows.push_back({});
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  EXPECT_TRUE(conv.hydrated);
  EXPECT_EQ(contents(), (std::vector<std::string>{"three", "five-a", "five-b", "seven-int", "seven-key16", "nine",
                                                  "untimed"}));
  EXPECT_TRUE(conv.rows[0].is_outgoing);
  EXPECT_FALSE(conv.rows[1].is_outgoing);
  // A row without its own time takes its key's.
  EXPECT_EQ(conv.rows.back().timestamp, 12);
}

TEST_F(ConversationRowsTest, NoCatalogIsAnEmptyHydratedConversation) {
  conv.rows.push_back({});
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  EXPECT_TRUE(conv.rows.empty());
  EXPECT_TRUE(conv.hydrated);
}

TEST_F(ConversationRowsTest, AListedRowWithoutItsRecordIsSkipped) {
  seed_table(h.vault, conv.token, {{row_key16(1), message_record("one", 1)}});
  auto store = pelkoro::ByteTable::load(h.vault);
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->commit({{pelkoro::catalog_key(conv.token),
                              pelkoro::encode_catalog({row_key16(1), row_key16(2)})}}));
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  EXPECT_EQ(contents(), std::vector<std::string>{"one"});
}

TEST_F(ConversationRowsTest, ACorruptCatalogLeavesTheConversationAlone) {
  ASSERT_TRUE(h.vault->put(pelkoro::catalog_key(conv.token), base::Bytes{1, 2, 3}));
  conv.rows.push_back({});
  conv.rows.back().content = "kept";
  auto r = load_conversation_rows(conv, h.vault);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, yelb::YelbError::Kind::Vault);
  EXPECT_TRUE(r.error().text.starts_with("corrupt: ")) << r.error().text;
  EXPECT_EQ(contents(), std::vector<std::string>{"kept"});
  EXPECT_FALSE(conv.hydrated);
}

TEST_F(ConversationRowsTest, ACorruptRowKeepsTheRowsBeforeItUnhydrated) {
  seed_table(h.vault, conv.token, {{row_key16(1), message_record("one", 1)}, {row_key16(2), message_record("two", 2)}});
  ASSERT_TRUE(h.vault->put(pelkoro::row_key(conv.token, row_key16(2)), base::Bytes{9, 9}));
  auto r = load_conversation_rows(conv, h.vault);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text.starts_with("corrupt: ")) << r.error().text;
  EXPECT_EQ(contents(), std::vector<std::string>{"one"});
  EXPECT_FALSE(conv.hydrated);
}

// The rows come in one round trip per 1024, not one per row; a vault that
// fails that read leaves the conversation unhydrated with a store error.
TEST_F(ConversationRowsTest, RowsAreReadTogetherAndAFailedReadIsAStoreError) {
  std::vector<std::pair<pelkoro::PkValue, pelkoro::Row>> rows;
  for (std::uint64_t i = 1; i <= 300; ++i) rows.push_back({row_key16(i), message_record("m", static_cast<std::int64_t>(i))});
  seed_table(h.vault, conv.token, rows);
  h.vault->cache_erase(pelkoro::catalog_key(conv.token));
  for (const auto& r : rows) h.vault->cache_erase(pelkoro::row_key(conv.token, r.first));
  const auto before = h.service->seen().size();
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  EXPECT_EQ(conv.rows.size(), 300u);
  const auto seen = h.service->seen();
  std::size_t many = 0;
  for (std::size_t i = before; i < seen.size(); ++i) many += seen[i].kind == yelb::RequestKind::get_many;
  EXPECT_EQ(many, 1u);
  EXPECT_LE(seen.size() - before, 4u);  // the table's superroot and pending group, the catalog, the rows

  for (const auto& r : rows) h.vault->cache_erase(pelkoro::row_key(conv.token, r.first));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get_many, "sector gone"));
  auto failed = load_conversation_rows(conv, h.vault);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text.starts_with("store: ")) << failed.error().text;
  EXPECT_TRUE(conv.rows.empty());
  EXPECT_FALSE(conv.hydrated);
}

TEST_F(ConversationRowsTest, StateFromTheCompactRecord) {
  struct Case {
    const char* name;
    std::uint8_t flags;
    std::optional<conversation::HistoryWindow> expected;
  };
  const std::optional<conversation::HistoryWindow> earlier = conversation::HistoryWindow{-1, false};
  for (const Case& c : {Case{"complete", 3, conversation::HistoryWindow{-5, true}},
                        Case{"window", 2, conversation::HistoryWindow{-5, false}},
                        Case{"no window: the one held stays", 0, earlier}}) {
    SCOPED_TRACE(c.name);
    base::ByteWriter w;
    w.u32_le(70000).u64_le(static_cast<std::uint64_t>(-5)).u8(c.flags);
    put(entry_names::conv_state, conv.token, w.take());
    conv.history = earlier;
    load_conv_state(conv, filled(0x01), *h.vault);
    EXPECT_EQ(conv.unread, 70000u);
    EXPECT_EQ(conv.history, c.expected);
    // The codec writes what it reads.
    if (c.flags != 0) {
      EXPECT_EQ(encode_conv_state(conv), *h.vault->get(entry_key(entry_names::conv_state, conv.token)).value());
    }
  }
}

TEST_F(ConversationRowsTest, StateFallsBackToTheContactRecord) {
  qxd::TypedSection older{types::contact_state_schema(), {}};
  ASSERT_TRUE(older.set_field("unread", {qxd::QxdType::u3(4)}));
  ASSERT_TRUE(older.set_field("hist_oldest", {qxd::QxdType::e(qxd::OrvenTime::e6(1234))}));
  ASSERT_TRUE(older.set_field("hist_complete", {qxd::QxdType::u3(1)}));
  put(entry_names::state, filled(0x01), older.encode().value());
  // A compact record of another length is not read.
  put(entry_names::conv_state, conv.token, base::Bytes(12, 0xFF));
  load_conv_state(conv, filled(0x01), *h.vault);
  EXPECT_EQ(conv.unread, 4u);
  EXPECT_EQ(conv.history, (conversation::HistoryWindow{1234, true}));

  // Nothing readable: unread 0 and no window.
  conv.unread = 9;
  put(entry_names::state, filled(0x02), base::Bytes{'x'});
  load_conv_state(conv, filled(0x02), *h.vault);
  EXPECT_EQ(conv.unread, 0u);
  EXPECT_FALSE(conv.history);
}

}  // namespace
}  // namespace qorvat::storage
