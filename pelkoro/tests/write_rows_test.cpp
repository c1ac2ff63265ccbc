// Writing a table's rows with its catalog kept in step by the store.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/record.hpp"
#include "yelb/memory_vault.hpp"

namespace pelkoro {
namespace {

using base::testing::filled;
using yelb::Fault;
using yelb::RequestKind;

// Each test gets one loaded table over a new store. The table is optional because it can't exist
// until SetUp has opened the vault and loaded it.
class WriteRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h = yelb::open_memory_vault(store);
    ASSERT_TRUE(h.vault->set_identity(filled(0x5E)));
    auto t = ByteTable::load(h.vault);
    ASSERT_TRUE(t);
    table.emplace(std::move(*t));
  }
  static RowWrite put(PkValue pk, std::uint64_t v) {
    return {std::move(pk), encode_row_record({{"v", v}})};
  }
  // A write without a record is a delete.
  static RowWrite drop(PkValue pk) { return {std::move(pk), std::nullopt}; }
  // The catalog as the vault holds it.
  std::vector<PkValue> stored_catalog() {
    auto stored = vault_get_text_err(*h.vault, catalog_key(id));
    EXPECT_TRUE(stored && *stored);
    // The failure is already recorded above. Returning here keeps the next line from reading a
    // value that isn't there.
    if (!stored || !*stored) return {};
    return decode_catalog(**stored).value();
  }
  std::optional<Row> row(const PkValue& pk) { return load_table_row(*h.vault, id, pk).value(); }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  std::optional<ByteTable> table;
  const TableId id = filled(0x7A);
};

TEST_F(WriteRowsTest, TheCatalogListsEachKeyOnceInTheOrderItWasFirstWritten) {
  const base::Bytes k16(16, 0x11);
  // The steps run in order on one table, so each expected list builds on what the steps before it
  // left behind.
  struct Step {
    std::vector<RowWrite> rows;
    std::vector<PkValue> listed;
    bool catalog_written;
  } steps[] = {
      {{put(std::uint64_t{3}, 1), put(k16, 1)}, {std::uint64_t{3}, k16}, true},
      // Rewritten rows leave the list, and so the catalog, alone.
      {{put(k16, 2), put(std::uint64_t{3}, 2)}, {std::uint64_t{3}, k16}, false},
      // The key's kind counts: Int 1 and its eight bytes are two entries.
      {{put(std::uint64_t{1}, 1), put(base::Bytes{0, 0, 0, 0, 0, 0, 0, 1}, 1), put(std::string("t"), 1)},
       {std::uint64_t{3}, k16, std::uint64_t{1}, base::Bytes{0, 0, 0, 0, 0, 0, 0, 1}, std::string("t")},
       true},
      {{drop(k16), drop(std::string("absent"))},
       {std::uint64_t{3}, std::uint64_t{1}, base::Bytes{0, 0, 0, 0, 0, 0, 0, 1}, std::string("t")},
       true},
      // A key deleted and written again in one group moves to the end.
      {{drop(std::uint64_t{3}), put(std::uint64_t{3}, 4)},
       {std::uint64_t{1}, base::Bytes{0, 0, 0, 0, 0, 0, 0, 1}, std::string("t"), std::uint64_t{3}},
       true},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    // Marks where this step's requests begin. write_rows may read before it writes, so just the
    // batches after this point are counted, and the batch has to be the last request.
    const auto before = h.service->seen().size();
    ASSERT_TRUE(table->write_rows(id, steps[i].rows)) << i;
    const auto seen = h.service->seen();
    const auto batches = std::count_if(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end(),
                                       [](const yelb::SeenRequest& r) { return r.kind == RequestKind::batch; });
    ASSERT_EQ(batches, 1) << i;  // one group, one vault commit
    ASSERT_EQ(seen.back().kind, RequestKind::batch) << i;
    const auto& batch = seen.back().writes;
    // Rewriting listed keys changes no list, so step 1 must send its rows without a catalog write.
    const bool catalog_written = std::any_of(batch.begin(), batch.end(), [&](const yelb::VaultWrite& w) {
      return w.key == catalog_key(id);
    });
    EXPECT_EQ(catalog_written, steps[i].catalog_written) << i;
    EXPECT_EQ(stored_catalog(), steps[i].listed) << i;
    EXPECT_EQ(table->catalog(id).value(), steps[i].listed) << i;
  }
  // The last step dropped key 3 and put it again with 4 in one group, so the later write has to
  // win. k16 was dropped in step 3 and stays gone.
  EXPECT_EQ(row(std::uint64_t{3}), (Row{{"v", std::uint64_t{4}}}));
  EXPECT_EQ(row(k16), std::nullopt);
  // Another handle on the vault sees the same list.
  EXPECT_EQ(ByteTable::load(h.vault)->catalog(id).value(), steps[std::size(steps) - 1].listed);
}

// The copy follows every way the store writes a catalog: a plain commit that
// writes it, a failed group, and a group an older store left to replay.
TEST_F(WriteRowsTest, TheKeptCatalogFollowsEveryWriteOfItThroughTheStore) {
  ASSERT_TRUE(table->write_rows(id, std::vector{put(std::uint64_t{1}, 1)}));
  // A plain commit replaces the list [1] with [7]. Adding 2 must then give [7, 2], while a table
  // still going by its earlier copy would store [1, 2].
  ASSERT_TRUE(table->commit({WalOp{catalog_key(id), encode_catalog({std::uint64_t{7}})}}));
  ASSERT_TRUE(table->write_rows(id, std::vector{put(std::uint64_t{2}, 1)}));
  EXPECT_EQ(stored_catalog(), (std::vector<PkValue>{std::uint64_t{7}, std::uint64_t{2}}));

  // Key 9 belongs to a refused group. If the kept list had taken it in, the next write would store
  // it, but the result must be [7, 2, 3].
  h.service->plan(Fault::error(RequestKind::batch, "tract refused"));
  EXPECT_EQ(table->write_rows(id, std::vector{put(std::uint64_t{9}, 1)}).error(),
            TableError::store("Vault: tract refused"));
  ASSERT_TRUE(table->write_rows(id, std::vector{put(std::uint64_t{3}, 1)}));
  EXPECT_EQ(stored_catalog(), (std::vector<PkValue>{std::uint64_t{7}, std::uint64_t{2}, std::uint64_t{3}}));
  EXPECT_EQ(row(std::uint64_t{9}), std::nullopt);

  // Four groups have succeeded and the refused one took no number, so the record is planted as
  // number 5.
  const std::uint64_t next = table->committed_seq() + 1;
  ASSERT_TRUE(table_put_named(*h.vault, wal_name(next),
                              encode_wal_record(next, {WalOp{catalog_key(id), encode_catalog({std::uint64_t{5}})}},
                                                encode_superroot(next))));
  // Replay happens during a load, so a new table is needed. The record carries a whole catalog,
  // which replaces [7, 2, 3] with [5] and isn't merged into it.
  auto reloaded = ByteTable::load(h.vault);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->catalog(id).value(), (std::vector<PkValue>{std::uint64_t{5}}));
}

TEST_F(WriteRowsTest, ACatalogThatDoesNotDecodeFailsTheGroupAndWritesNothing) {
  // The bad bytes go in through the vault, past the table, which hasn't yet used this catalog and
  // so has to read it for the write below.
  ASSERT_TRUE(h.vault->put(catalog_key(id), base::Bytes{1, 2, 3}));
  const auto before = h.service->seen().size();
  auto r = table->write_rows(id, std::vector{put(std::uint64_t{1}, 1)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, TableError::Kind::Corrupt);
  // Reads are allowed here. The absence of a batch shows that neither the row nor a new catalog
  // was sent.
  for (std::size_t i = before; i < h.service->seen().size(); ++i) {
    EXPECT_NE(h.service->seen()[i].kind, RequestKind::batch);
  }
}

}  // namespace
}  // namespace pelkoro
