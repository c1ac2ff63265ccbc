// A conversation's rows and state read back from the vault.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "conversation_table_testing.hpp"
#include "base/encoding.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/conversation/message_stamp.hpp"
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

// Holds the conversation that the loads fill in; the in-memory vault behind `h` comes from the
// base class. GoogleTest builds a new fixture for each test, so rows and flags carry over between
// loads of one test but not between tests.
struct ConversationRowsTest : yelb::testing::MemoryVaultTest<0x3C> {
  // The token names the conversation's table. Seeding and loading must use the same one.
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
  // Stores raw bytes under a named entry, bypassing the codecs, so a test can plant malformed
  // records. A failed `ASSERT_TRUE` leaves only this helper, not the test that called it.
  void put(std::string_view name, std::span<const std::uint8_t, 32> id, base::ByteView bytes) {
    ASSERT_TRUE(h.vault->put(entry_key(name, id), bytes));
  }
};

TEST_F(ConversationRowsTest, RowsLoadInKeyOrder) {
  // Has neither a timestamp nor a direction, so the time must come from the key.
  Row untimed = {{"content", std::string("untimed")}};
  // Ten records go in out of order and seven come out. The text key, the 15-byte key and the
  // record without `content` are passed over without failing the load.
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
  // A leftover row, which the load must replace and not append to.
  conv.rows.push_back({});
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  EXPECT_TRUE(conv.hydrated);
  // Order is by time, then by tie: `five-a` (tie 1) precedes `five-b` (tie 2) although it was
  // listed later. At time 7 the integer key comes before the 16-byte key with tie 1.
  EXPECT_EQ(contents(), (std::vector<std::string>{"three", "five-a", "five-b", "seven-int", "seven-key16", "nine",
                                                  "untimed"}));
  EXPECT_TRUE(conv.rows[0].is_outgoing);
  EXPECT_FALSE(conv.rows[1].is_outgoing);
  // A row without its own time takes its key's.
  EXPECT_EQ(conv.rows.back().timestamp, 12);
}

// The older stored form and blank twins, case by case: which rows load, what
// the clean-up leaves in the vault, and the lines it writes.
TEST_F(ConversationRowsTest, CleanUpsOnLoad) {
  // The length is given explicitly: two control bytes plus the seven characters of `qorvat-` make
  // nine. The case below that cuts it to eight depends on this count.
  const std::string prefix("\x01\x02qorvat-", 9);
  // Takes the row by value and returns it with one more field, so calls can be nested to add
  // several.
  const auto with = [](Row row, std::string_view name, pelkoro::RowValue v) {
    row.emplace_back(std::string(name), std::move(v));
    return row;
  };
  // The content is empty on purpose: only the file fields set this row apart from a blank one.
  const auto file = [&](std::int64_t t, bool out) {
    Row r = message_record("", t, out);
    r.emplace_back("file_role", std::uint64_t{1});
    r.emplace_back("file_hash", base::Bytes(32, 0xF1));
    r.emplace_back("file_name", std::string("a.png"));
    r.emplace_back("file_size", std::uint64_t{9});
    return r;
  };
  // One table as stored and what a load should make of it. `dropped` rows are deleted from the
  // vault, while `folded` rows are only left out of the loaded list, so the vault checks below
  // subtract `dropped` alone.
  struct Case {
    const char* name;
    std::vector<std::pair<pelkoro::PkValue, Row>> stored;
    std::vector<std::string> loaded;  // contents, "file" for a file row
    std::size_t dropped;               // rows of the older form
    std::size_t folded;                // blank twins
  };
  // In the first case rows 1 and 2 begin with all nine prefix bytes and go, even though row 2 has
  // nothing after them; row 3 has only eight and stays. In the second, the blank row with tie 1
  // shares time and direction with the file row and is folded, while the blank outgoing row with
  // tie 3 survives. In the third, a reference or a `wave_out` value gives an empty row a meaning
  // of its own, so neither is folded.
  const std::vector<Case> cases = {
      {"the older form is dropped",
       {{row_key16(1), message_record(prefix + "old text", 1)},
        {std::uint64_t{2}, message_record(prefix, 2)},
        {row_key16(3), message_record(prefix.substr(0, 8), 3)},
        {row_key16(4), message_record("kept", 4)}},
       {prefix.substr(0, 8), "kept"}, 2, 0},
      {"an empty incoming row beside an incoming file row is folded",
       {{row_key16(5, 1), message_record("", 5)}, {row_key16(5, 2), file(5, false)},
        {row_key16(5, 3), message_record("", 5, true)}},
       {"file", ""}, 0, 1},
      {"an empty row with a reference or a call outcome stays",
       {{row_key16(6, 1), with(with(message_record("", 6), "ref_kind", std::uint64_t{1}), "ref_ts", pelkoro::RowTime{2})},
        {row_key16(6, 2), with(message_record("", 6), "wave_out", std::uint64_t{2})},
        {row_key16(6, 3), file(6, false)}},
       {"", "", "file"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's vault is shared by all cases, so each needs a new table. The first case turns
    // the leading byte 0x70 into 0x71.
    conv.token[0] = static_cast<std::uint8_t>(conv.token[0] + 1);  // a table of its own
    seed_table(h.vault, conv.token, c.stored);
    // Cleared after seeding and flushed after loading, so the lines counted below belong to this
    // one load.
    logging::clear_log();
    ASSERT_TRUE(load_conversation_rows(conv, h.vault));
    logging::flush_log();
    const std::vector<std::string> lines = logging::read_log_texts();
    const auto count = [&](std::string_view part) {
      return std::ranges::count_if(lines, [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(conv.hydrated);
    std::vector<std::string> got;
    for (const auto& r : conv.rows) got.push_back(r.file ? "file" : r.content);
    EXPECT_EQ(got, c.loaded);

    // Must be computed after the token's first byte was changed: the first case gives `71707070`.
    const std::string label = base::to_hex(base::ByteView(conv.token).first(4));
    const std::string dropped_line = base::format(
        "STORAGE: flag day \xE2\x80\x94 dropped {} pre-typed prefixed row(s) from conversation {}", c.dropped, label);
    const std::string folded_line =
        base::format("STORAGE: {} blank twin row(s) of file qorvats folded away for conversation {}", c.folded, label);
    // Each message is counted twice, by a fragment and by its full text. Both being 1 means a
    // single line was written and its number and label are right; a case with nothing to report
    // must write no line at all, not one that says 0.
    EXPECT_EQ(count("flag day"), c.dropped > 0 ? 1 : 0);
    EXPECT_EQ(count(dropped_line), c.dropped > 0 ? 1 : 0);
    EXPECT_EQ(count("blank twin"), c.folded > 0 ? 1 : 0);
    EXPECT_EQ(count(folded_line), c.folded > 0 ? 1 : 0);
    // Dropped rows leave the vault and the catalog; folded ones stay stored.
    auto catalog = pelkoro::decode_catalog(**h.vault->get(pelkoro::catalog_key(conv.token)));
    ASSERT_TRUE(catalog);
    // For the first case 4 stored less 2 dropped leaves 2; in the folding case all 3 remain
    // listed.
    EXPECT_EQ(catalog->size(), c.stored.size() - c.dropped);
    std::size_t records = 0;
    // Looks up each seeded key directly, since a shorter catalog alone would not show that the
    // records themselves are gone. Each record found adds 1.
    for (const auto& [key, row] : c.stored) records += h.vault->get(pelkoro::row_key(conv.token, key))->has_value();
    EXPECT_EQ(records, c.stored.size() - c.dropped);
    // A second load finds nothing more to drop.
    ASSERT_TRUE(load_conversation_rows(conv, h.vault));
    EXPECT_EQ(conv.rows.size(), c.loaded.size());
  }
}

TEST_F(ConversationRowsTest, AFailedCleanUpLeavesTheRowsLoadedButNotHydrated) {
  const std::string prefix("\x01\x02qorvat-", 9);
  seed_table(h.vault, conv.token,
             {{row_key16(1), message_record("one", 1)}, {row_key16(2), message_record(prefix + "x", 2)}});
  // Planned after seeding, so that it meets the batch in which the load deletes the older row and
  // not the commit that set up the table.
  h.service->plan(yelb::Fault::error(yelb::RequestKind::batch, "disk full"));
  auto r = load_conversation_rows(conv, h.vault);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, yelb::YelbError::Kind::Vault);
  EXPECT_TRUE(r.error().text.starts_with("store: ")) << r.error().text;
  // The good row is usable despite the error. The unset `hydrated` flag is what records that the
  // load did not finish.
  EXPECT_EQ(contents(), std::vector<std::string>{"one"});
  EXPECT_FALSE(conv.hydrated);
  // Nothing was deleted: the next load tries again and succeeds.
  EXPECT_TRUE(h.vault->get(pelkoro::row_key(conv.token, row_key16(2)))->has_value());
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  EXPECT_TRUE(conv.hydrated);
  EXPECT_FALSE(h.vault->get(pelkoro::row_key(conv.token, row_key16(2)))->has_value());
}

// Loaded outgoing rows push the message stamp past their times; incoming rows
// do not move it.
TEST_F(ConversationRowsTest, OutgoingRowsRaiseTheMessageStamp) {
  // The stamp is reached through free functions and is not part of the fixture, so earlier tests
  // may have moved it. Starting a million past its current value keeps the numbers below
  // independent of them.
  const std::int64_t base = conversation::next_message_stamp(0) + 1'000'000;
  // Sits between the two outgoing rows: `a` at +100 must not pull the stamp back, and `b` at +250
  // must push it on.
  conversation::raise_message_stamp(base + 200);
  seed_table(h.vault, conv.token,
             {{row_key16(static_cast<std::uint64_t>(base + 100)), message_record("a", base + 100, true)},
              {row_key16(static_cast<std::uint64_t>(base + 250)), message_record("b", base + 250, true)},
              {row_key16(static_cast<std::uint64_t>(base + 900)), message_record("c", base + 900, false)}});
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  // One past `b`. The incoming row `c` would have made it `base + 901`.
  EXPECT_EQ(conversation::next_message_stamp(0), base + 251);
}

// A missing catalog counts as a conversation with no rows, not as an error, and the leftover row
// is cleared.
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
  // Replaces the catalog with one that also lists key 2, for which no record was ever written.
  ASSERT_TRUE(store->commit({{pelkoro::catalog_key(conv.token),
                              pelkoro::encode_catalog({row_key16(1), row_key16(2)})}}));
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  EXPECT_EQ(contents(), std::vector<std::string>{"one"});
}

TEST_F(ConversationRowsTest, ACorruptCatalogLeavesTheConversationAlone) {
  ASSERT_TRUE(h.vault->put(pelkoro::catalog_key(conv.token), base::Bytes{1, 2, 3}));
  conv.rows.push_back({});
  // Marks the old list: if the load cleared the rows before decoding the catalog, this one would
  // be lost.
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
  // Overwrites the second record after seeding, so the catalog still lists it and the load reaches
  // it after `one` has been added.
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
  // 300 rows fit in a single group of 1024, so one `get_many` must cover them.
  for (std::uint64_t i = 1; i <= 300; ++i) rows.push_back({row_key16(i), message_record("m", static_cast<std::int64_t>(i))});
  seed_table(h.vault, conv.token, rows);
  // Seeding may leave these entries in the vault's cache. They are erased so that the load has to
  // ask the service and its requests can be counted.
  h.vault->cache_erase(pelkoro::catalog_key(conv.token));
  for (const auto& r : rows) h.vault->cache_erase(pelkoro::row_key(conv.token, r.first));
  // Requests made by the seeding are left out by counting from here.
  const auto before = h.service->seen().size();
  ASSERT_TRUE(load_conversation_rows(conv, h.vault));
  EXPECT_EQ(conv.rows.size(), 300u);
  const auto seen = h.service->seen();
  std::size_t many = 0;
  for (std::size_t i = before; i < seen.size(); ++i) many += seen[i].kind == yelb::RequestKind::get_many;
  EXPECT_EQ(many, 1u);
  EXPECT_LE(seen.size() - before, 4u);  // the table's superroot and pending group, the catalog, the rows

  // The first load has read the rows again, so they are erased once more; otherwise the planned
  // fault might never be met.
  for (const auto& r : rows) h.vault->cache_erase(pelkoro::row_key(conv.token, r.first));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get_many, "sector gone"));
  auto failed = load_conversation_rows(conv, h.vault);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text.starts_with("store: ")) << failed.error().text;
  // The earlier load left 300 rows, so an empty list shows that they were cleared before the
  // failed read. A corrupt catalog, by contrast, leaves the old rows in place.
  EXPECT_TRUE(conv.rows.empty());
  EXPECT_FALSE(conv.hydrated);
}

TEST_F(ConversationRowsTest, StateFromTheCompactRecord) {
  struct Case {
    const char* name;
    std::uint8_t flags;
    std::optional<conversation::HistoryState> expected;
  };
  const std::optional<conversation::HistoryState> earlier = conversation::HistoryState::stored(-1, false);
  // In the flags, 2 says that a history window is stored and 1 that it is complete: 3 gives a
  // complete window, 2 an incomplete one, and 0 leaves the conversation's window as it was.
  for (const Case& c : {Case{"complete", 3, conversation::HistoryState::stored(-5, true)},
                        Case{"window", 2, conversation::HistoryState::stored(-5, false)},
                        Case{"no window: the one held stays", 0, earlier}}) {
    SCOPED_TRACE(c.name);
    base::ByteWriter w;
    // The record takes 4 + 8 + 1 = 13 bytes, little-endian. The time -5 is stored as its two's
    // complement, and 70000 does not fit in 16 bits, so a narrower counter would show up as 4464.
    w.u32_le(70000).u64_le(static_cast<std::uint64_t>(-5)).u8(c.flags);
    put(entry_names::conv_state, conv.token, w.take());
    // Set anew for each case, because the last one expects this value and not the window read by
    // the case before.
    conv.history = earlier;
    load_conv_state(conv, filled(0x01), *h.vault);
    EXPECT_EQ(conv.unread, 70000u);
    EXPECT_EQ(conv.history, c.expected);
    // The codec writes what it reads.
    if (c.flags != 0) {
      // Left out for flags 0, where the conversation holds `earlier`, a window that did not come
      // from the record.
      EXPECT_EQ(encode_conv_state(conv), *h.vault->get(entry_key(entry_names::conv_state, conv.token)).value());
    }
  }
}

TEST_F(ConversationRowsTest, StateFallsBackToTheContactRecord) {
  qxd::TypedSection older{types::contact_state_schema(), {}};
  ASSERT_TRUE(older.set_field("unread", {qxd::QxdType::u3(4)}));
  ASSERT_TRUE(older.set_field("hist_oldest", {qxd::QxdType::e(qxd::OrvenTime::e6(1234))}));
  ASSERT_TRUE(older.set_field("hist_complete", {qxd::QxdType::u3(1)}));
  // The older record is stored under the contact's id, while the compact one is stored under the
  // conversation's token.
  put(entry_names::state, filled(0x01), older.encode().value());
  // A compact record of another length is not read.
  put(entry_names::conv_state, conv.token, base::Bytes(12, 0xFF));
  // The compact record is 12 bytes instead of 13, so the load passes it over and takes all three
  // values from the contact record.
  load_conv_state(conv, filled(0x01), *h.vault);
  EXPECT_EQ(conv.unread, 4u);
  EXPECT_EQ(conv.history, (conversation::HistoryState::stored(1234, true)));

  // Nothing readable: unread 0 and no window.
  conv.unread = 9;
  put(entry_names::state, filled(0x02), base::Bytes{'x'});
  // The token still leads to the 12-byte record and this contact's record is a single stray byte,
  // so both sources fail. Unlike a compact record with flags 0, this clears the window loaded
  // above.
  load_conv_state(conv, filled(0x02), *h.vault);
  EXPECT_EQ(conv.unread, 0u);
  EXPECT_FALSE(conv.history);
}

}  // namespace
}  // namespace qorvat::storage
