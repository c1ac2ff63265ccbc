// Post-quantum signatures: SLH-DSA-SHA2-128s and the FN-DSA form of Falcon-512.
#include <benchmark/benchmark.h>

#include <array>

#include "primitives/fn_dsa.hpp"
#include "primitives/slh_dsa.hpp"

namespace {

// Times key generation, signing and verification for two signature schemes over one fixed 64-byte
// message. Signing and verification share a key pair per scheme, built on first use and kept,
// while key generation makes its own in the loop. Seeds are fixed or come from a counter, so a run
// can be repeated with the same inputs.
const base::Bytes kSeed(16, 0x5a);
const base::Bytes kMessage(64, 0x42);

primitives::SlhDsaSeed seed16() { return primitives::SlhDsaSeed(kSeed.data(), 16); }

// The library may call a benchmark function several times to settle its iteration count; the
// static keeps those calls from generating the key again. Callers take the reference before their
// loop, so the first call is not timed either.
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
    // The message and the empty third argument must be those given at signing.
    benchmark::DoNotOptimize(primitives::slh_dsa_verify(pair.public_key, kMessage, {}, sig));
  }
}
BENCHMARK(BM_SlhDsaVerify)->Unit(benchmark::kMicrosecond);

std::array<std::uint8_t, 32> key32(std::uint8_t fill) {
  std::array<std::uint8_t, 32> k;
  k.fill(fill);
  return k;
}

const primitives::SignatureKeyPair& fn_pair() {
  static const auto pair = primitives::fn_dsa_keygen(key32(1));
  return pair;
}

void BM_FnDsaKeygen(benchmark::State& state) {
  // Varies the seed per iteration; after 255 it wraps to 0, so at most 256 different keys are
  // made.
  std::uint8_t i = 0;
  for (auto _ : state) {
    auto pair = primitives::fn_dsa_keygen(key32(i++));
    benchmark::DoNotOptimize(pair.public_key);
  }
}
BENCHMARK(BM_FnDsaKeygen)->Unit(benchmark::kMillisecond);

void BM_FnDsaSign(benchmark::State& state) {
  const auto& pair = fn_pair();
  std::uint8_t i = 0;
  for (auto _ : state) {
    // Here the key stays fixed and the third argument changes with the counter.
    auto sig = primitives::fn_dsa_sign(pair.secret_key, kMessage, key32(i++));
    benchmark::DoNotOptimize(sig);
  }
}
BENCHMARK(BM_FnDsaSign)->Unit(benchmark::kMicrosecond);

void BM_FnDsaVerify(benchmark::State& state) {
  const auto& pair = fn_pair();
  const auto sig = *primitives::fn_dsa_sign(pair.secret_key, kMessage, key32(2));
  for (auto _ : state) {
    benchmark::DoNotOptimize(primitives::fn_dsa_verify(pair.public_key, kMessage, sig));
  }
}
BENCHMARK(BM_FnDsaVerify)->Unit(benchmark::kMicrosecond);

}  // namespace
