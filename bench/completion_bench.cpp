// A ceremony round's completion off the UI thread: the eggs grown into the
// friendship secret, and the whole completion from the material to the chains.

#include <benchmark/benchmark.h>

#include "primitives/blake3.hpp"
#include "qorvat/crypto/clutch/ceremony_completion.hpp"
#include "qorvat/crypto/clutch/completion.hpp"

namespace {

using namespace qorvat;

// Hashes one seed byte into a repeatable 32-byte value, so every run works on the same inputs and
// different seeds give different ids.
types::Id32 bench_id(std::uint8_t seed) {
  const std::array<std::uint8_t, 1> in{seed};
  return primitives::blake3(in);
}

void BM_DeriveFriendshipSecret(benchmark::State& state) {
  std::vector<types::Id32> eggs;
  for (std::uint8_t i = 0; i < 29; ++i) eggs.push_back(bench_id(i));
  for (auto _ : state) benchmark::DoNotOptimize(crypto::clutch::derive_friendship_secret(eggs));
}
BENCHMARK(BM_DeriveFriendshipSecret)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_CompleteCeremony(benchmark::State& state) {
  for (auto _ : state) {
    // Filling the inputs is kept off the clock, and each pass completes from a fresh set. Their
    // destruction at the end of the body is timed.
    state.PauseTiming();
    crypto::clutch::CompletionInputs in;
    in.our_device = bench_id(100);
    in.their_device = bench_id(101);
    in.our_party = bench_id(102);
    in.their_identity = bench_id(103);
    in.friendship_dh = base::Secret<32>(bench_id(104));
    // Both sides get the same 64-byte secrets and the same X25519 value.
    for (types::ClutchSecrets* s : {&in.material.low, &in.material.high}) {
      for (auto& secret : s->secrets) secret.assign(64, 0x5A);
      s->x25519 = base::Secret<32>(bench_id(105));
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(crypto::clutch::complete_ceremony(in));
  }
}
// The count is fixed at three instead of being tuned by the library, so the reported time averages
// just three completions.
BENCHMARK(BM_CompleteCeremony)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

}  // namespace
