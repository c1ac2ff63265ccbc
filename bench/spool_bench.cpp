// The fill scan of a spool in the page cache: every slot read once through one
// buffer and tested window by window.

#include <unistd.h>

#include <filesystem>

#include <benchmark/benchmark.h>

#include "qorvat/storage/spool.hpp"

namespace {

using namespace qorvat::storage;
namespace fs = std::filesystem;

void BM_SpoolFillScan(benchmark::State& state) {
  const fs::path path = fs::temp_directory_path() / ("qorvat-spool-bench-" + std::to_string(::getpid()));
  SpoolRegister reg{"bench", {}, 256ull << 20, 262'144, 40, std::nullopt};
  auto made = encode_spool_register(path, reg);
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  // Every slot filled: the scan must look at every window.
  base::Bytes slot(made->layout.sizes.front(), 0x5A);
  for (std::size_t i = 0; i < made->layout.sizes.size(); ++i) {
    (void)::pwrite(made->file.get(), slot.data(), made->layout.sizes[i], static_cast<off_t>(made->layout.offsets[i]));
  }
  const std::uint64_t bytes = made->layout.end - made->layout.base;
  for (auto _ : state) {
    auto missing = missing_spool_slots(made->file.get(), made->layout);
    if (!missing) state.SkipWithError(missing.error().c_str());
    benchmark::DoNotOptimize(missing);
  }
  fs::remove(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SpoolFillScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SlotIsFilled(benchmark::State& state) {
  const base::Bytes slot(262'184, 0x5A);
  for (auto _ : state) benchmark::DoNotOptimize(slot_is_filled(slot));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * slot.size()));
}
BENCHMARK(BM_SlotIsFilled);

}  // namespace
