// The page a device serves from its stored rows: the newest rows before the
// asked time, oldest first, within the row limit and the byte budget, with
// control rows counted but left out.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "conversation_table_testing.hpp"
#include "qorvat/storage/history_window.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;
using testing::message_record;
using testing::row_key16;
using testing::seed_table;

// The greatest possible time, so a read before it starts from the newest stored row.
constexpr std::int64_t kHead = std::numeric_limits<std::int64_t>::max();

struct HistoryWindowTest : yelb::testing::MemoryVaultTest<0x3C> {
  const pelkoro::TableId table = filled(0x70);

  // Rows 1..n at times 1000, 2000, ...; `text` gives row i's text.
  void seed(int n, const std::function<std::string(int)>& text = [](int i) { return "row " + std::to_string(i); }) {
    std::vector<std::pair<pelkoro::PkValue, pelkoro::Row>> rows;
    for (int i = 1; i <= n; ++i) {
      // The key and the record carry the same time; the reader pages by the key, as the test with
      // other kinds of keys shows.
      rows.emplace_back(row_key16(static_cast<std::uint64_t>(1000 * i)), message_record(text(i), 1000 * i));
    }
    seed_table(h.vault, table, rows);
  }
  HistoryPage read(std::int64_t before, std::uint32_t limit = 50) {
    auto page = read_history_window(h.vault, table, before, limit);
    // Records a failed read and goes on with an empty page, so the caller's own checks will
    // usually fail after it.
    EXPECT_TRUE(page) << (page ? "" : page.error().text);
    return page.value_or(HistoryPage{});
  }
  static std::vector<std::string> texts(const HistoryPage& page) {
    std::vector<std::string> out;
    for (const auto& r : page.rows) out.push_back(r.content);
    return out;
  }
  // Both ends are included: rows_named(71, 120) gives 50 texts.
  static std::vector<std::string> rows_named(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back("row " + std::to_string(i));
    return out;
  }
};

TEST_F(HistoryWindowTest, PagesWalkBackFromTheNewestRowsFiftyAtATime) {
  seed(120);
  const HistoryPage first = read(kHead);
  EXPECT_EQ(texts(first), rows_named(71, 120));
  EXPECT_TRUE(first.more);
  EXPECT_EQ(first.oldest, 71'000);
  // The oldest time of one page is the before of the next. That bound is exclusive, so row 71 is
  // not sent twice and the second page ends with row 70.
  const HistoryPage second = read(first.oldest);
  EXPECT_EQ(texts(second), rows_named(21, 70));
  EXPECT_TRUE(second.more);
  const HistoryPage last = read(second.oldest);
  EXPECT_EQ(texts(last), rows_named(1, 20));
  // Twenty rows were left for a limit of 50, so the walk ends here.
  EXPECT_FALSE(last.more);
  EXPECT_EQ(last.oldest, 1'000);
  EXPECT_EQ(texts(read(kHead, 7)), rows_named(114, 120));
}

TEST_F(HistoryWindowTest, TheByteBudgetEndsThePageEarlyWithMore) {
  seed(60, [](int i) { return std::string(1000, static_cast<char>('a' + i % 26)); });
  const HistoryPage page = read(kHead);
  // 24 rows cost 24,000 bytes, within the budget; the 25th passes it.
  EXPECT_EQ(page.rows.size(), 25u);
  // The row that passes the budget is still included and the page stops after it. Rows 60 down to
  // 36 make 25, which gives the oldest time of 36,000.
  EXPECT_TRUE(page.more);
  EXPECT_EQ(page.oldest, 36'000);
}

TEST_F(HistoryWindowTest, ControlRowsCountAgainstTheLimitButAreLeftOut) {
  std::vector<std::pair<pelkoro::PkValue, pelkoro::Row>> rows;
  for (int i = 1; i <= 10; ++i) {
    pelkoro::Row r = message_record("row " + std::to_string(i), 1000 * i);
    // Rows 7 to 10 become control rows, the newest in the table.
    if (i > 6) r.emplace_back("ctl_kind", std::uint64_t{1});  // a probe
    rows.emplace_back(row_key16(static_cast<std::uint64_t>(1000 * i)), std::move(r));
  }
  seed_table(h.vault, table, rows);
  // The limit of 5 is used up by rows 10 to 6, of which row 6 alone is a message. A short page
  // therefore does not mean the end of the history; callers have to look at more.
  const HistoryPage page = read(kHead, 5);
  EXPECT_EQ(texts(page), (std::vector<std::string>{"row 6"}));
  EXPECT_EQ(page.oldest, 6'000) << "the oldest row counted, control or not";
  EXPECT_TRUE(page.more);
}

TEST_F(HistoryWindowTest, NothingBeforeTheStartOrInAMissingTableIsAnEmptyPage) {
  for (const std::int64_t before : {std::int64_t{0}, std::int64_t{-1}}) {
    SCOPED_TRACE(before);
    // Rows are stored, so the empty page comes from the asked time and not from an empty table.
    seed(3);
    const HistoryPage page = read(before);
    EXPECT_TRUE(page.rows.empty());
    // With nothing to return, oldest repeats the asked time, which leaves the caller's position
    // where it was.
    EXPECT_EQ(page.oldest, before);
    EXPECT_FALSE(page.more);
  }
  // No table was seeded under this id. That is an empty result and not an error, unlike a catalog
  // that exists but does not decode.
  auto none = read_history_window(h.vault, filled(0x71), kHead, 50);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->rows.empty());
  EXPECT_EQ(none->oldest, kHead);
  EXPECT_FALSE(none->more);
}

TEST_F(HistoryWindowTest, IntegerKeysCountByTheirValueAndOtherKeysNever) {
  // All four records hold valid messages, so the key alone decides. The integer 2000 is taken as a
  // time, while the text key and the 8-byte key are passed over.
  seed_table(h.vault, table,
             {{pelkoro::PkValue{std::uint64_t{2000}}, message_record("integer", 2000)},
              {pelkoro::PkValue{std::string("text key")}, message_record("text", 1500)},
              {pelkoro::PkValue{base::Bytes(8, 0)}, message_record("short key", 1400)},
              {row_key16(1000), message_record("keyed", 1000)}});
  const HistoryPage page = read(kHead);
  EXPECT_EQ(texts(page), (std::vector<std::string>{"keyed", "integer"}));
  // The skipped keys do not count as rows still to come.
  EXPECT_FALSE(page.more);
}

TEST_F(HistoryWindowTest, ADamagedCatalogIsAVaultError) {
  // Writes bytes that do not decode over the place where the table's catalog is kept.
  ASSERT_TRUE(h.vault->put(pelkoro::catalog_key(table), base::Bytes{0xFF, 0x00, 0x13}));
  auto page = read_history_window(h.vault, table, kHead, 50);
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().kind, yelb::YelbError::Kind::Vault);
  EXPECT_TRUE(page.error().text.starts_with("corrupt: ")) << page.error().text;
}

}  // namespace
}  // namespace qorvat::storage
