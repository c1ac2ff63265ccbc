// The checkpoint root over 100,000 rows in 200 conversations: the copy the UI
// thread takes of the rows, the root the worker computes from it, and both
// together as compute_ckpt_root does over the application's friends; and the
// checkpoint worker's reservoir (eleven eggs combined into a friendship secret).

#include <benchmark/benchmark.h>

#include "primitives/blake3.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/chain_sync/checkpoint_worker.hpp"
#include "qorvat/app/chain_sync/ckpt_root.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using namespace qorvat;

// One generated conversation, holding the two arguments ckpt_conversation_input takes. Both users
// build these ahead of their timed loops, so token hashing and row filling stay out of the
// results.
struct CkptBenchConversation {
  ui::sync::CkptHash token{};
  std::vector<conversation::MessageRow> rows;
};

// Splits the rows by integer division: 100,000 over 200 conversations gives 500 each, while 1,050
// would give 5 each and drop the other 50. With zero conversations the division is never reached.
std::vector<CkptBenchConversation> ckpt_bench_rows(std::size_t conversations, std::size_t rows) {
  std::vector<CkptBenchConversation> out(conversations);
  for (std::size_t c = 0; c < conversations; ++c) {
    // The index is hashed as two bytes, low byte first: 199 gives {199, 0} and 256 would give {0,
    // 1}. Seeds would repeat from 65,536 conversations on.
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
    // Made anew in each pass, so the time includes allocating and releasing the copy.
    ui::sync::CkptInputs inputs;
    inputs.reserve(convs.size());
    for (const auto& c : convs) inputs.push_back(ui::sync::ckpt_conversation_input(c.token, c.rows));
    benchmark::DoNotOptimize(inputs.data());
  }
}
// CPU time is summed over the process's threads and wall time sets the iteration count, so work on
// other threads would count too.
BENCHMARK(BM_CkptSnapshot)->Arg(100'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The worker's part: the root from that copy.
void BM_CkptRoot(benchmark::State& state) {
  const auto convs = ckpt_bench_rows(200, static_cast<std::size_t>(state.range(0)));
  ui::sync::CkptInputs inputs;
  // Copied once before timing starts; the loop then measures the root alone.
  for (const auto& c : convs) inputs.push_back(ui::sync::ckpt_conversation_input(c.token, c.rows));
  for (auto _ : state) benchmark::DoNotOptimize(ui::sync::ckpt_root_of_inputs(inputs));
}
BENCHMARK(BM_CkptRoot)->Arg(100'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// 200 friends, each with its conversation of rows / 200 text rows.
void BM_ComputeCkptRootOverTheApp(benchmark::State& state) {
  using qorvat::bench::id_of;
  const auto rows = static_cast<std::size_t>(state.range(0));
  auto app = testing::make_test_app(testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(id_of(0, 0x11)));
  for (std::uint32_t f = 0; f < 200; ++f) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = id_of(f, 0xA1);
    c.identity_key = id_of(f, 0xB1);
    c.identity_hash = id_of(f, 0xC1);
    c.pubkey = id_of(f, 0xD1);
    c.clutch_state = types::ClutchState::Complete;
  }
  for (std::size_t f = 0; f < app->contacts.size(); ++f) {
    conversation::Conversation* conv = ui::materialize_conversation(*app, f);
    // SkipWithError does not leave the function, so the return is needed to keep the null pointer
    // from being used below.
    if (conv == nullptr) {
      state.SkipWithError("no conversation");
      return;
    }
    // This 200 must match the friend count above, or the total no longer equals the benchmark's
    // argument.
    for (std::size_t r = 0; r < rows / 200; ++r) {
      conversation::MessageRow row;
      row.timestamp = static_cast<std::int64_t>(r * 1000);
      // Even rows are outgoing, so 250 of each friend's 500 rows are ours.
      row.is_outgoing = r % 2 == 0;
      row.content = "a message of an ordinary length, about sixty characters long";
      conv->rows.push_back(std::move(row));
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(ui::sync::compute_ckpt_root(*app));
}
BENCHMARK(BM_ComputeCkptRootOverTheApp)->Arg(100'000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_CkptReservoir(benchmark::State& state) {
  // Each initializer sets the first byte and leaves the other 31 zero, so the three inputs differ
  // in one byte.
  const std::array<std::uint8_t, 32> device{1}, genesis{2}, key{3};
  for (auto _ : state) benchmark::DoNotOptimize(ui::sync::reservoir_value(device, genesis, key));
}
BENCHMARK(BM_CkptReservoir)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
