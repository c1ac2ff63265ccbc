// Fleet identity: the handle hash, device keys and signatures, pairing words.
#include <benchmark/benchmark.h>

#include <array>

#include "oxq/handle_hash.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/pair.hpp"

namespace {

// Times handle hashing, device key derivation, signing, verification and the making of pairing
// words. Keys and signatures that a benchmark needs only as input are built once, on first use,
// and shared; signatures() draws on keys(), so verification works with a bundle and signatures
// from the same keys.
const base::Bytes kMaterial(32, 0x5a);
const base::Bytes kMessage(98, 0x42);

const zemk::DeviceKeys& keys() {
  static const zemk::DeviceKeys k = zemk::derive_device_keys(kMaterial);
  return k;
}
const zemk::SignatureList& signatures() {
  static const zemk::SignatureList s = zemk::sign_with_device_keys(keys(), kMessage, 7);
  return s;
}

void BM_HashHandle(benchmark::State& state) {
  for (auto _ : state) {
    auto h = oxq::hash_handle("alice");
    benchmark::DoNotOptimize(h);
  }
}
// The fixed count replaces the library's own search for an iteration number, so a run makes just
// three hashes.
BENCHMARK(BM_HashHandle)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeriveDeviceKeys(benchmark::State& state) {
  for (auto _ : state) {
    auto k = zemk::derive_device_keys(kMaterial);
    benchmark::DoNotOptimize(k.sphincs_public_key);
  }
}
BENCHMARK(BM_DeriveDeviceKeys)->Unit(benchmark::kMillisecond);

void BM_SignAllSchemes(benchmark::State& state) {
  const auto& k = keys();
  for (auto _ : state) {
    auto s = zemk::sign_with_device_keys(k, kMessage, 7);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_SignAllSchemes)->Unit(benchmark::kMillisecond);

void BM_VerifyScheme(benchmark::State& state) {
  const auto scheme = static_cast<std::uint8_t>(state.range(0));
  const auto bundle = zemk::device_key_bundle(keys());
  const auto key = *bundle.key(scheme);
  // A reference is enough, since the list is a static that outlives the run; scheme indexes it, so
  // it must hold entries 0, 1 and 2.
  const auto& sig = signatures()[scheme].signature;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zemk::verify_scheme_signature(scheme, key, kMessage, sig));
  }
  state.SetLabel(scheme == 1 ? "Falcon-512" : scheme == 2 ? "SPHINCS+" : "Ed25519");
}
BENCHMARK(BM_VerifyScheme)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PairWords(benchmark::State& state) {
  std::array<std::uint8_t, 32> value{}, material{};
  value.fill(0xC3);
  material.fill(0x17);
  for (auto _ : state) {
    auto words = zemk::pair_words(value, material);
    benchmark::DoNotOptimize(words);
    // The byte wraps from 255 to 0, so the input changes on each pass and repeats after 256.
    value[0]++;
  }
}
BENCHMARK(BM_PairWords);

}  // namespace
