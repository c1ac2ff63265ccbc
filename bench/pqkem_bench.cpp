// Our own post-quantum KEMs: FrodoKEM-976/1344-SHAKE, NTRU-HRSS-701, ntrulpr761.
#include <benchmark/benchmark.h>

#include "base/fatal.hpp"
#include "primitives/frodokem.hpp"
#include "primitives/ntru_hrss.hpp"
#include "primitives/ntru_lprime.hpp"

namespace {

using primitives::Kem;

// Times key generation, encapsulation and decapsulation through one Kem interface, with the
// parameter set bound as a pointer at registration. Encapsulation makes its key pair, and
// decapsulation its key pair and ciphertext, before the loop, so that setup stays out of the
// measured time.
void BM_Keygen(benchmark::State& state, const Kem* kem) {
  for (auto _ : state) {
    auto pair = primitives::kem_keypair(*kem);
    benchmark::DoNotOptimize(pair.public_key.data());
  }
}

void BM_Encaps(benchmark::State& state, const Kem* kem) {
  const auto pair = primitives::kem_keypair(*kem);
  for (auto _ : state) {
    auto enc = primitives::kem_encapsulate(*kem, pair.public_key);
    // Checked before the ciphertext is read, since the result may hold no value; the check is
    // inside the timed loop.
    base::ensure(enc.has_value(), "encapsulation failed");
    benchmark::DoNotOptimize(enc->ciphertext.data());
  }
}

void BM_Decaps(benchmark::State& state, const Kem* kem) {
  const auto pair = primitives::kem_keypair(*kem);
  const auto enc = primitives::kem_encapsulate(*kem, pair.public_key);
  base::ensure(enc.has_value(), "encapsulation failed");
  for (auto _ : state) {
    auto ss = primitives::kem_decapsulate(*kem, enc->ciphertext, pair.secret_key);
    benchmark::DoNotOptimize(ss->data());
  }
}

// The macro takes the address of kem, so kem must name an object that outlives the run. The last
// registration has no semicolon, which the line using the macro supplies.
#define KEM_BENCHMARKS(label, kem)                                                         \
  BENCHMARK_CAPTURE(BM_Keygen, label, &kem)->Unit(benchmark::kMicrosecond);               \
  BENCHMARK_CAPTURE(BM_Encaps, label, &kem)->Unit(benchmark::kMicrosecond);               \
  BENCHMARK_CAPTURE(BM_Decaps, label, &kem)->Unit(benchmark::kMicrosecond)

KEM_BENCHMARKS(frodokem976shake, primitives::frodokem_976_shake);
KEM_BENCHMARKS(frodokem1344shake, primitives::frodokem_1344_shake);
KEM_BENCHMARKS(ntruhrss701, primitives::ntru_hrss_701);
KEM_BENCHMARKS(ntrulpr761, primitives::ntrulpr761);

}  // namespace
