// Conversation storage on hot paths: every persisted row is one byte-table
// commit, entry keys are derived at every vault access, and every stored row is
// decoded on load.

#include <benchmark/benchmark.h>

#include "base/fatal.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/record.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/message_rows.hpp"
#include "yelb/memory_vault.hpp"

namespace {

using namespace qorvat::storage;
using pelkoro::Row;
using pelkoro::RowTime;

void BM_EntryKey(benchmark::State& state) {
  std::array<std::uint8_t, 32> qualifier{};
  qualifier.fill(0x42);
  for (auto _ : state) {
    auto key = entry_key(entry_names::conv_state, qualifier);
    benchmark::DoNotOptimize(key);
    qualifier[0] = key[0];
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EntryKey);

// A typical stored row: a message with a link, an author and an acknowledgement.
Row typical_row() {
  const std::string content = "see https://example.org for the notes";
  base::ByteWriter marks;
  marks.u8(1).u32_le(4).u32_le(19).u16_le(19).text("https://example.org");
  return Row{{"content", content},
             {"timestamp", RowTime{1'234'567'890'123}},
             {"is_outgoing", std::uint64_t{1}},
             {"delivered", std::uint64_t{1}},
             {"content_hash", base::Bytes(32, 0xC0)},
             {"ack_hash", base::Bytes(32, 0xAC)},
             {"marks", marks.take()},
             {"author", base::Bytes(32, 0xA0)}};
}

void BM_DecodeMessageRow(benchmark::State& state) {
  const Row row = typical_row();
  for (auto _ : state) {
    auto decoded = decode_message_row(row, 0);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeMessageRow);

// One row per commit against the in-memory vault service, sealed as on a device:
// the write-ahead record, then one batch with the row, the catalog and the superroot.
void BM_SingleRowCommit(benchmark::State& state) {
  yelb::DeviceVaultOptions options;
  options.device_id.fill(0xDE);
  auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>(), options);
  // The test double would otherwise keep a copy of every batch it serves.
  h.service->set_recording(false);
  std::array<std::uint8_t, 32> seed{};
  seed.fill(0x5E);
  if (!h.vault->set_identity(seed)) base::fatal("bench: set_identity");
  auto table = pelkoro::ByteTable::load(h.vault);
  if (!table) base::fatal("bench: load");
  pelkoro::TableId id{};
  id.fill(0x7A);
  const base::Bytes record = pelkoro::encode_row_record(typical_row());
  const base::Bytes catalog = pelkoro::encode_catalog({std::uint64_t{1}});
  const bool with_catalog = state.range(0) != 0;
  std::uint64_t n = 0;
  for (auto _ : state) {
    std::vector<pelkoro::WalOp> ops = {{pelkoro::row_key(id, std::uint64_t{n++}), record}};
    if (with_catalog) ops.push_back({pelkoro::catalog_key(id), catalog});
    if (!table->commit(ops)) base::fatal("bench: commit");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SingleRowCommit)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
