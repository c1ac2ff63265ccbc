// Post-quantum signatures: SLH-DSA-SHA2-128s and the FN-DSA form of Falcon-512.
#include <benchmark/benchmark.h>

#include "primitives/slh_dsa.hpp"

namespace {

const base::Bytes kSeed(16, 0x5a);
const base::Bytes kMessage(64, 0x42);

primitives::SlhDsaSeed seed16() { return primitives::SlhDsaSeed(kSeed.data(), 16); }

const primitives::SlhDsaKeyPair& slh_pair() {
  static const auto pair = primitives::slh_dsa_keygen(seed16(), seed16(), seed16());
  return pair;
}

void BM_SlhDsaKeygen(benchmark::State& state) {
  for (auto _ : state) {
    auto pair = primitives::slh_dsa_keygen(seed16(), seed16(), seed16());
    benchmark::DoNotOptimize(pair.public_key);
  }
}
BENCHMARK(BM_SlhDsaKeygen)->Unit(benchmark::kMillisecond);

void BM_SlhDsaSign(benchmark::State& state) {
  const auto& pair = slh_pair();
  for (auto _ : state) {
    auto sig = primitives::slh_dsa_sign(pair.secret_key, kMessage, {}, seed16());
    benchmark::DoNotOptimize(sig);
  }
}
BENCHMARK(BM_SlhDsaSign)->Unit(benchmark::kMillisecond);

void BM_SlhDsaVerify(benchmark::State& state) {
  const auto& pair = slh_pair();
  const auto sig = *primitives::slh_dsa_sign(pair.secret_key, kMessage, {}, seed16());
  for (auto _ : state) {
    benchmark::DoNotOptimize(primitives::slh_dsa_verify(pair.public_key, kMessage, {}, sig));
  }
}
BENCHMARK(BM_SlhDsaVerify)->Unit(benchmark::kMicrosecond);

}  // namespace
