// Speed of the outward-facing local address once cached: a clock reading and the
// cache lock, no socket call.

#include <benchmark/benchmark.h>

#include "qorvat/network/local_ip/local_ip.hpp"

namespace {

using namespace qorvat::network;

// The process-wide answer: every call after the first within a second is cached.
void BM_CachedLocalIp(benchmark::State& state) {
  benchmark::DoNotOptimize(local_ip());
  for (auto _ : state) benchmark::DoNotOptimize(local_ip());
}
BENCHMARK(BM_CachedLocalIp);

}  // namespace
