// Storage helpers on hot paths: entry keys are derived at every vault access,
// and every stored conversation row is decoded on load.

#include <benchmark/benchmark.h>

#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/message_rows.hpp"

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

}  // namespace
