// Conversation rows: merging 10,000 rows that arrive in time order, the stored
// fields and row key of a 100-byte text row, loading a 10,000-row
// conversation from a vault in memory (its client cache warm, and cold), and
// persisting it again unchanged.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "pelkoro/db.hpp"
#include "pelkoro/keys.hpp"
#include "pelkoro/record.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/message_persist.hpp"
#include "qorvat/storage/row_fields.hpp"
#include "yelb/memory_vault.hpp"

namespace {

using qorvat::conversation::Conversation;
using qorvat::conversation::MessageRow;

constexpr std::size_t kRows = 10'000;

// The text starts with the timestamp's digits, so rows with different times differ in content. The
// result is `length` bytes long only when `length` is at least the digit count: 1'000'000 with
// length 60 gives seven digits and 53 'm's, while length 3 would still put in all seven digits.
MessageRow text_row(std::int64_t ts, std::size_t length) {
  MessageRow r;
  r.timestamp = ts;
  r.is_outgoing = ts % 2 == 0;
  r.content = std::string(length, 'm');
  r.content.replace(0, std::min(length, std::to_string(ts).size()), std::to_string(ts));
  r.notified = true;
  return r;
}

// Timestamps run from 1'000'000 to 1'009'999, distinct and ascending, and each has seven digits,
// so every text is exactly 60 bytes. Each call returns equal rows, which lets the unchanged
// persist compare against what the vault was filled with.
std::vector<MessageRow> rows_in_time_order() {
  std::vector<MessageRow> rows;
  for (std::size_t i = 0; i < kRows; ++i) rows.push_back(text_row(static_cast<std::int64_t>(1'000'000 + i), 60));
  return rows;
}

void BM_MergeRowsInTimeOrder(benchmark::State& state) {
  const std::vector<MessageRow> rows = rows_in_time_order();
  for (auto _ : state) {
    // The merge moves the rows out and fills the conversation, so every pass needs a new batch and
    // an empty conversation. Copying 10,000 rows is kept off the clock.
    state.PauseTiming();
    std::vector<MessageRow> batch = rows;
    Conversation conversation;
    state.ResumeTiming();
    for (MessageRow& r : batch) qorvat::conversation::merge_message_row(conversation, std::move(r));
    benchmark::DoNotOptimize(conversation.rows.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_MergeRowsInTimeOrder)->Unit(benchmark::kMillisecond);

// The copy of the conversation a persist takes on the UI thread.
void BM_PersistSnapshotCopy(benchmark::State& state) {
  Conversation conversation;
  conversation.rows = rows_in_time_order();
  for (auto _ : state) {
    // The copy is also destroyed inside the loop, so the figure covers freeing its rows as well as
    // making them.
    Conversation copy = conversation;
    benchmark::DoNotOptimize(copy.rows.data());
  }
}
BENCHMARK(BM_PersistSnapshotCopy)->Unit(benchmark::kMillisecond);

void BM_StoredFieldsAndKey(benchmark::State& state) {
  const MessageRow row = text_row(1'000'000, 100);
  for (auto _ : state) {
    pelkoro::Row fields = qorvat::storage::stored_row_fields(row);
    qorvat::storage::RowKey key = qorvat::storage::message_row_key(row);
    benchmark::DoNotOptimize(fields.data());
    benchmark::DoNotOptimize(key.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_StoredFieldsAndKey);

// A vault in memory holding one conversation of kRows stored rows.
struct StoredConversation {
  // Fills the vault in one write_rows call, each record keyed by its row's message key. A
  // constructor has no benchmark state to report through, so a failed load or write aborts instead
  // of leaving a half-filled fixture to be measured.
  StoredConversation() {
    vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    (void)vault.vault->set_identity(std::array<std::uint8_t, 32>{7});
    token.fill(0x42);
    auto table = pelkoro::ByteTable::load(vault.vault);
    std::vector<pelkoro::RowWrite> writes;
    for (const MessageRow& r : rows_in_time_order()) {
      const qorvat::storage::RowKey key = qorvat::storage::message_row_key(r);
      // Kept after the write because forget_cached_rows needs every key to name the row's cache
      // entry.
      keys.push_back(base::Bytes(key.begin(), key.end()));
      writes.push_back({keys.back(), pelkoro::encode_row_record(qorvat::storage::stored_row_fields(r))});
    }
    if (!table || !table->write_rows(token, writes)) std::abort();
  }
  // Drops the table's catalog entry as well as each row's; leaving either cached would make a cold
  // load partly warm.
  void forget_cached_rows() {
    vault.vault->cache_erase(pelkoro::catalog_key(token));
    for (const pelkoro::PkValue& k : keys) vault.vault->cache_erase(pelkoro::row_key(token, k));
  }

  yelb::MemoryVaultHandle vault;
  pelkoro::TableId token{};
  std::vector<pelkoro::PkValue> keys;
};

void load_rows(benchmark::State& state, bool cold) {
  StoredConversation stored;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      // Needed before every pass, since the load just measured may have filled the cache again.
      stored.forget_cached_rows();
      state.ResumeTiming();
    }
    Conversation conversation;
    conversation.token = stored.token;
    // The row count is checked too, so that a load returning fewer rows cannot pass as a fast one.
    if (!qorvat::storage::load_conversation_rows(conversation, stored.vault.vault) || conversation.rows.size() != kRows) {
      state.SkipWithError("load failed");
      // SkipWithError only marks the run as failed; the loop has to be left explicitly.
      break;
    }
    benchmark::DoNotOptimize(conversation.rows.data());
  }
}

void BM_LoadConversationWarm(benchmark::State& state) { load_rows(state, false); }
void BM_LoadConversationCold(benchmark::State& state) { load_rows(state, true); }
BENCHMARK(BM_LoadConversationWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadConversationCold)->Unit(benchmark::kMillisecond);

// A persist of the stored conversation with nothing changed: every row is
// read back and compared, nothing is written.
void BM_DeltaPersistUnchanged(benchmark::State& state) {
  StoredConversation stored;
  Conversation conversation;
  conversation.token = stored.token;
  conversation.rows = rows_in_time_order();
  for (auto _ : state) {
    auto report = qorvat::storage::persist_conversation_snapshot(conversation, stored.vault.vault);
    // A single written row means the stored and rebuilt rows differ, and the figure would no
    // longer be that of an unchanged persist.
    if (!report || report->written != 0) {
      state.SkipWithError("persist failed or wrote");
      break;
    }
  }
}
BENCHMARK(BM_DeltaPersistUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
