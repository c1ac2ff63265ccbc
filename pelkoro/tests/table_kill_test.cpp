// A byte-table writer killed at random, one of its vault's files damaged
// between the kill and the next open, and the store loaded again over the
// program's own opener and storage thread: every write group the writer heard
// committed is whole (its rows stored and listed in the catalog), the group in
// flight is whole or absent, and no later group shows. QORVAT_SOAK_SEEDS sets
// the number of kill cycles (make soak raises it).

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

#include "base/testing/bytes.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/record.hpp"
#include "yelb/storage_thread.hpp"
#include "yelb/testing/kill_cycles.hpp"
#include "yelb/testing/vault_files.hpp"

namespace pelkoro {
namespace {

using yelb::testing::Damage;

const TableId kTable = base::testing::filled(0x7B);

// Group g writes rows 8g .. 8g + rows_in(g) - 1; every ninth group has a row
// long enough to need furrows.
std::uint32_t rows_in(std::uint32_t group) { return 1 + group % 4; }
PkValue pk_of(std::uint32_t group, std::uint32_t j) { return std::uint64_t{group} * 8 + j; }
Row row_of(std::uint32_t group, std::uint32_t j) {
  const std::size_t size = group % 9 == 0 && j == 0 ? 6000 : 100 + (group * 7 + j) % 300;
  base::Bytes body(size);
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<std::uint8_t>(group * 31 + j * 5 + i);
  return {{"group", std::uint64_t{group}}, {"n", std::uint64_t{j}}, {"body", body}};
}

// The group's rows and its keys added to the table's catalog, in one commit.
std::expected<void, TableError> write_group(ByteTable& table, std::uint32_t group) {
  std::vector<RowWrite> rows;
  for (std::uint32_t j = 0; j < rows_in(group); ++j) {
    rows.push_back({pk_of(group, j), encode_row_record(row_of(group, j))});
  }
  return table.write_rows(kTable, rows);
}

// A device vault over the files, served by a storage thread that is joined
// when the handle goes, so the files are closed before anyone touches them.
class FilesVault {
 public:
  static std::optional<FilesVault> open(const yelb::VaultPaths& paths, std::string* error) {
    auto opened = yelb::open_vault_engine(paths);
    if (!opened) {
      *error = yelb::yelb_error_fmt(opened.error());
      return std::nullopt;
    }
    FilesVault f;
    f.values_lost = opened->values_lost;
    auto [tx, rx] = base::channel<yelb::VaultRequest>();
    f.thread = std::thread([v = yelb::engine_pass_vault(std::move(opened->vault)), r = std::move(rx)]() mutable {
      yelb::vault_thread_main(std::move(v), std::move(r));
    });
    yelb::DeviceVaultOptions options;
    options.device_id = base::testing::filled(0x5C);
    f.vault = yelb::DeviceVault::create(std::move(tx), options);
    if (!f.vault->set_identity(base::testing::filled(0x5E))) *error = "set_identity";
    return f;
  }
  FilesVault() = default;
  FilesVault(FilesVault&&) = default;
  ~FilesVault() {
    vault.reset();
    if (thread.joinable()) thread.join();
  }

  std::shared_ptr<yelb::DeviceVault> vault;
  std::uint64_t values_lost = 0;
  std::thread thread;
};

const yelb::testing::KillChild kWriter{"pelkoro_tests", "TableKillWriter.DISABLED_WritesUntilKilled",
                                       "QORVAT_TABLE_KILL_WRITER"};

// The writer: loads the store (which replays what a kill left pending) and
// writes groups from the first of its orders on, reporting each commit it
// heard of, until it is killed. Started by the kill test only.
TEST(TableKillWriter, DISABLED_WritesUntilKilled) {
  const auto orders = yelb::testing::writer_orders(kWriter);
  if (!orders) GTEST_SKIP() << "runs as the kill test's writer";
  std::string error;
  auto files = FilesVault::open(yelb::testing::sandbox_vault_paths(), &error);
  if (!files || !error.empty()) _exit(2);
  auto table = ByteTable::load(files->vault);
  if (!table) _exit(3);
  for (std::uint32_t g = orders->first;; ++g) {
    if (!write_group(*table, g)) _exit(4);
    yelb::testing::report_group(orders->fd, g);
  }
}

class TableKillTest : public yelb::testing::VaultFilesTest {};

TEST_F(TableKillTest, AKilledWriterLeavesEveryGroupItHeardCommittedWholeWhateverOneFileSuffers) {
  const std::uint64_t cycles = yelb::testing::kill_cycles(4);
  std::mt19937_64 rng(0x7461626C);
  std::uint32_t next = 0;  // the first group not yet known to be stored
  // The blocks zeroed in the mirror alone: the storage thread's mirror check
  // mends them only while the vault is idle, which the writer never leaves
  // it, so a damage to the primary spares them.
  std::set<std::uint64_t> zeroed_in_mirror;
  for (std::uint64_t cycle = 0; cycle < cycles; ++cycle) {
    const std::optional<std::uint32_t> last = yelb::testing::run_and_kill(kWriter, next, rng);
    if (HasFailure()) return;
    const std::uint32_t heard = last ? *last + 1 : next;  // groups before it were heard committed
    const Damage d = cycle < 2 ? Damage::none
                               : static_cast<Damage>(rng() % yelb::testing::kSingleFileDamages);
    const std::string done = yelb::testing::damage_files(paths(), d, rng, &zeroed_in_mirror);
    SCOPED_TRACE(::testing::Message() << "cycle " << cycle << ", " << yelb::testing::name_of(d) << ": " << done);

    std::string error;
    auto files = FilesVault::open(paths(), &error);
    ASSERT_TRUE(files && error.empty()) << error;
    EXPECT_EQ(files->values_lost, 0u);
    auto table = ByteTable::load(files->vault);
    ASSERT_TRUE(table) << table.error().text;
    auto stored = vault_get_text_err(*files->vault, catalog_key(kTable));
    ASSERT_TRUE(stored) << stored.error();
    std::vector<PkValue> listed;
    if (*stored) {
      auto decoded = decode_catalog(**stored);
      ASSERT_TRUE(decoded) << decoded.error().text;
      listed = std::move(*decoded);
    }
    // The catalog lists whole groups in order: every group heard, then the
    // one in flight or not.
    std::vector<PkValue> want;
    for (std::uint32_t g = 0; g < heard; ++g) {
      for (std::uint32_t j = 0; j < rows_in(g); ++j) want.push_back(pk_of(g, j));
    }
    const std::size_t heard_keys = want.size();
    for (std::uint32_t j = 0; j < rows_in(heard); ++j) want.push_back(pk_of(heard, j));
    ASSERT_GE(listed.size(), heard_keys) << "a group heard committed is missing from the catalog";
    ASSERT_TRUE(listed.size() == heard_keys || listed.size() == want.size())
        << listed.size() << " keys listed: the group in flight is half there";
    want.resize(listed.size());
    ASSERT_EQ(listed, want);
    const std::uint32_t groups = listed.size() == heard_keys ? heard : heard + 1;
    // Every listed row holds its record; the rows of the groups after hold nothing.
    for (std::uint32_t g = 0; g < groups + 2; ++g) {
      for (std::uint32_t j = 0; j < rows_in(g); ++j) {
        auto row = load_table_row(*files->vault, kTable, pk_of(g, j));
        ASSERT_TRUE(row) << row.error().text;
        if (g < groups) {
          ASSERT_TRUE(*row) << "row " << j << " of group " << g << " is gone";
          EXPECT_EQ(**row, row_of(g, j)) << "group " << g << " row " << j;
        } else {
          EXPECT_FALSE(*row) << "group " << g << " was never listed but holds row " << j;
        }
      }
    }
    next = groups;
  }
  EXPECT_GT(next, 0u) << "the writer never reported a commit";
}

}  // namespace
}  // namespace pelkoro
