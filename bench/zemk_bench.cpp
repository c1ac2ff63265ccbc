// Fleet identity: the handle hash, device keys and signatures, pairing words.
#include <benchmark/benchmark.h>

#include "oxq/handle_hash.hpp"

namespace {

void BM_HashHandle(benchmark::State& state) {
  oxq::HandleSeed seed{};
  seed[0] = 7;
  for (auto _ : state) {
    auto h = oxq::hash_handle_seed(seed);
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_HashHandle)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
