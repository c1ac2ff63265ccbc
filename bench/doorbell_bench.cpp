// Speed of building and signing one doorbell request (no HTTP).

#include <benchmark/benchmark.h>

#include "base/clock.hpp"
#include "qorvat/network/doorbell/doorbell.hpp"

namespace {

void BM_BuildRingRequest(benchmark::State& state) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(0x42);
  qorvat::network::Key32 target;
  target.fill(0x07);
  for (auto _ : state) {
    // The ring derives the device key from its secret each time.
    const auto device = primitives::Ed25519KeyPair::from_seed(seed);
    auto doc = qorvat::network::build_ring_request(device, target, base::system_clock());
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_BuildRingRequest);

}  // namespace
