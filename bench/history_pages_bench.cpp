// History pages: a page of 50 rows (about 15 KB of text) written and sealed,
// the same page opened and read back, and the page a device serves from a
// 100,000-row conversation in a vault in memory (the catalog walk, the rows
// read and the seal).

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pelkoro/db.hpp"
#include "pelkoro/keys.hpp"
#include "pelkoro/record.hpp"
#include "qorvat/storage/history_page.hpp"
#include "qorvat/storage/history_window.hpp"
#include "qorvat/storage/row_fields.hpp"
#include "yelb/memory_vault.hpp"

namespace {

using qorvat::conversation::MessageRow;
using qorvat::storage::HistoryPage;

// Filled by a lambda called on the spot, so the array can be const. The same key both seals and
// opens the pages.
const std::array<std::uint8_t, 32> kKey = [] {
  std::array<std::uint8_t, 32> k;
  k.fill(0x48);
  return k;
}();

// The digits of the time overwrite the start of the filler, so every row differs while its length
// stays the same: time 1,000,000 at length 300 gives 7 digits and 293 letters. This holds as long
// as the length is not below the number of digits. Even times are outgoing.
MessageRow text_row(std::int64_t ts, std::size_t length) {
  MessageRow r;
  r.timestamp = ts;
  r.is_outgoing = ts % 2 == 0;
  r.delivered = true;
  r.notified = true;
  r.content = std::string(length, 'm');
  r.content.replace(0, std::min(length, std::to_string(ts).size()), std::to_string(ts));
  return r;
}

// The oldest time must agree with the first row: the rows rise from 1,000,000 to 1,000,049. At 300
// bytes each they make 15,000 bytes of text.
HistoryPage page_of_50() {
  HistoryPage page;
  page.oldest = 1'000'000;
  page.more = true;
  for (std::int64_t i = 0; i < 50; ++i) page.rows.push_back(text_row(1'000'000 + i, 300));
  return page;
}

void BM_BuildHistoryPage50Rows(benchmark::State& state) {
  const HistoryPage page = page_of_50();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto sealed = qorvat::storage::build_history_page(page, kKey);
    if (!sealed) {
      // SkipWithError does not leave the loop by itself, so the break is needed before the empty
      // result is read.
      state.SkipWithError("build failed");
      break;
    }
    // The page and the key are the same in every pass, so the size of the last one is what the
    // counter reports.
    bytes = sealed->size();
    benchmark::DoNotOptimize(sealed->data());
  }
  state.counters["sealed_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildHistoryPage50Rows)->Unit(benchmark::kMicrosecond);

void BM_OpenAndReadHistoryPage50Rows(benchmark::State& state) {
  const auto sealed = qorvat::storage::build_history_page(page_of_50(), kKey);
  // The loop reads the sealed page without asking again, so a failed build has to end the run
  // here.
  if (!sealed) std::abort();
  for (auto _ : state) {
    auto page = qorvat::storage::open_sealed_page(kKey, *sealed);
    // The row count is checked too, so a page that opens but lacks rows is reported instead of
    // timed.
    if (!page || page->rows.size() != 50) {
      state.SkipWithError("open failed");
      break;
    }
    benchmark::DoNotOptimize(page->rows.data());
  }
}
BENCHMARK(BM_OpenAndReadHistoryPage50Rows)->Unit(benchmark::kMicrosecond);

// A vault in memory holding one conversation of 100,000 stored rows.
struct StoredConversation {
  static constexpr std::size_t kRows = 100'000;
  StoredConversation() {
    vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    (void)vault.vault->set_identity(std::array<std::uint8_t, 32>{7});
    token.fill(0x42);
    auto table = pelkoro::ByteTable::load(vault.vault);
    if (!table) std::abort();
    // All rows are gathered first and written in a single call, before any timing starts.
    std::vector<pelkoro::RowWrite> writes;
    for (std::size_t i = 0; i < kRows; ++i) {
      // Times run from 1,000,000 to 1,099,999, one per row, and the row's key is made from the row
      // itself.
      const MessageRow r = text_row(static_cast<std::int64_t>(1'000'000 + i), 60);
      const qorvat::storage::RowKey key = qorvat::storage::message_row_key(r);
      writes.push_back({base::Bytes(key.begin(), key.end()),
                        pelkoro::encode_row_record(qorvat::storage::stored_row_fields(r))});
    }
    if (!table->write_rows(token, writes)) std::abort();
  }
  yelb::MemoryVaultHandle vault;
  pelkoro::TableId token{};
};

void BM_ServePageFrom100000Rows(benchmark::State& state) {
  StoredConversation stored;
  // Argument 0 sets a bound above every stored time, so the page comes from the newest rows.
  // Argument 1 sets 1,050,000, the time of row 50,000, which leaves 50,000 older rows below it.
  const std::int64_t before = state.range(0) == 0 ? std::numeric_limits<std::int64_t>::max() : 1'050'000;
  for (auto _ : state) {
    auto page = qorvat::storage::read_history_window(stored.vault.vault, stored.token, before, 50);
    if (!page || page->rows.size() != 50) {
      state.SkipWithError("read failed");
      break;
    }
    // Sealing is timed along with the read, since serving a page takes both.
    auto sealed = qorvat::storage::build_history_page(*page, kKey);
    benchmark::DoNotOptimize(sealed);
  }
}
// From the newest rows, and from the middle of the conversation.
BENCHMARK(BM_ServePageFrom100000Rows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
