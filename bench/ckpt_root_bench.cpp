// The checkpoint root over 100,000 rows in 200 conversations: the copy the UI
// thread takes of the rows, and the root the worker computes from it; and the
// checkpoint worker's reservoir (eleven eggs combined into a friendship secret).

#include <benchmark/benchmark.h>

#include "primitives/blake3.hpp"
#include "qorvat/ui/qorvat_app/sync/checkpoint_worker.hpp"
#include "qorvat/ui/qorvat_app/sync/ckpt_root.hpp"

namespace {

using namespace qorvat;

struct CkptBenchConversation {
  ui::sync::CkptHash token{};
  std::vector<conversation::MessageRow> rows;
};

std::vector<CkptBenchConversation> ckpt_bench_rows(std::size_t conversations, std::size_t rows) {
  std::vector<CkptBenchConversation> out(conversations);
  for (std::size_t c = 0; c < conversations; ++c) {
    const std::array<std::uint8_t, 2> seed{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)};
    out[c].token = primitives::blake3(seed);
    for (std::size_t r = 0; r < rows / conversations; ++r) {
      conversation::MessageRow row;
      row.timestamp = static_cast<std::int64_t>(r * 1000);
      row.content = "a message of an ordinary length, about sixty characters long";
      out[c].rows.push_back(std::move(row));
    }
  }
  return out;
}

// The UI thread's part: copying what the root reads of every row.
void BM_CkptSnapshot(benchmark::State& state) {
  const auto convs = ckpt_bench_rows(200, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    ui::sync::CkptInputs inputs;
    inputs.reserve(convs.size());
    for (const auto& c : convs) inputs.push_back({c.token, ui::sync::ckpt_row_inputs(c.rows)});
    benchmark::DoNotOptimize(inputs.data());
  }
}
BENCHMARK(BM_CkptSnapshot)->Arg(100'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The worker's part: the root from that copy.
void BM_CkptRoot(benchmark::State& state) {
  const auto convs = ckpt_bench_rows(200, static_cast<std::size_t>(state.range(0)));
  ui::sync::CkptInputs inputs;
  for (const auto& c : convs) inputs.push_back({c.token, ui::sync::ckpt_row_inputs(c.rows)});
  for (auto _ : state) benchmark::DoNotOptimize(ui::sync::ckpt_root_of_inputs(inputs));
}
BENCHMARK(BM_CkptRoot)->Arg(100'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_CkptReservoir(benchmark::State& state) {
  const std::array<std::uint8_t, 32> device{1}, genesis{2}, key{3};
  for (auto _ : state) benchmark::DoNotOptimize(ui::sync::reservoir_value(device, genesis, key));
}
BENCHMARK(BM_CkptReservoir)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
