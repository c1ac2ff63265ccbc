// The ceremony's key material: a full key pair set, the twelve encapsulations
// and decapsulations of a round, one light-ratchet step end to end and the part
// of it that runs on the UI thread, and the system hash.

#include <benchmark/benchmark.h>

#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/crypto/clutch/exchange.hpp"
#include "qorvat/crypto/clutch/keygen.hpp"
#include "qorvat/crypto/clutch/suite.hpp"
#include "qorvat/crypto/system_hash.hpp"

namespace {

using namespace qorvat;

// The set is generated on the first call and shared by the benchmarks after it, as a full
// generation is costly. Each of them calls this once before its loop, so the generation is never
// timed there, and later calls inside a loop only return the reference. The set lives until the
// program ends, so references into it stay valid.
const types::ClutchKeypairs& one_set() {
  static const types::ClutchKeypairs set = [] {
    types::KeygenProgress progress;
    return crypto::clutch::generate_clutch_keypairs(progress);
  }();
  return set;
}

void BM_ClutchKeygen(benchmark::State& state) {
  for (auto _ : state) {
    types::KeygenProgress progress;
    benchmark::DoNotOptimize(crypto::clutch::generate_clutch_keypairs(progress));
  }
}
// The count is fixed at eight, so the library does not search for an iteration count by running
// this slow generation over and over.
BENCHMARK(BM_ClutchKeygen)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_ClutchEncapsulateAll(benchmark::State& state) {
  const types::ClutchPublicKeys peer = public_half(one_set());
  for (auto _ : state) benchmark::DoNotOptimize(crypto::clutch::encapsulate_clutch(peer));
}
BENCHMARK(BM_ClutchEncapsulateAll)->Unit(benchmark::kMillisecond);

void BM_ClutchDecapsulateAll(benchmark::State& state) {
  // The encapsulation is made to the public half of the same set that decapsulates it in the loop.
  // Every pass works on this one body, so encapsulation stays out of the figure.
  const auto enc = crypto::clutch::encapsulate_clutch(public_half(one_set()));
  for (auto _ : state) benchmark::DoNotOptimize(crypto::clutch::decapsulate_clutch(enc->body, one_set()));
}
BENCHMARK(BM_ClutchDecapsulateAll)->Unit(benchmark::kMillisecond);

// One KEM of the suite at a time (argument: its suite row), to see which dominate.
void BM_SuiteKemEncapsulate(benchmark::State& state) {
  // The argument is used directly as an index into kSuite, and row.kem is dereferenced, so it must
  // name an existing row that has a KEM.
  const auto& row = crypto::clutch::kSuite[static_cast<std::size_t>(state.range(0))];
  // The pair is looked up by algorithm and not by row number, because X25519 has its own fields
  // outside the pairs.
  const base::Bytes& key = one_set().pair(row.algorithm).public_key;
  for (auto _ : state) benchmark::DoNotOptimize(primitives::kem_encapsulate(*row.kem, key));
  state.SetLabel(std::string(row.name));
}
// DenseRange includes both ends, so this makes seven runs, one for each row from 5 to 11. Rows 0
// to 4 are not measured singly.
BENCHMARK(BM_SuiteKemEncapsulate)->DenseRange(5, 11)->Unit(benchmark::kMillisecond);

void BM_SuiteKemDecapsulate(benchmark::State& state) {
  const auto& row = crypto::clutch::kSuite[static_cast<std::size_t>(state.range(0))];
  // The ciphertext must come from the public key of the same pair whose secret key is used in the
  // loop.
  const auto enc = primitives::kem_encapsulate(*row.kem, one_set().pair(row.algorithm).public_key);
  for (auto _ : state) {
    benchmark::DoNotOptimize(primitives::kem_decapsulate_reporting(*row.kem, enc->ciphertext, one_set().pair(row.algorithm).secret_key));
  }
  state.SetLabel(std::string(row.name));
}
BENCHMARK(BM_SuiteKemDecapsulate)->DenseRange(5, 11)->Unit(benchmark::kMillisecond);

// Inputs that both sides of an era step have in common. The history holds a value, so the
// derivations are timed with a history key present.
struct EraInputs {
  std::array<std::uint8_t, 32> token{}, friendship{}, era_key{};
  std::optional<base::Secret<32>> history = base::Secret<32>();
};

// Generate, encapsulate, decapsulate, transcript and keys on both sides.
void BM_EraStepEndToEnd(benchmark::State& state) {
  const EraInputs in;
  for (auto _ : state) {
    const types::EraEphemeral e = crypto::clutch::generate_era_ephemerals(2, 1);
    auto enc = crypto::clutch::encapsulate_era_fresh(e.public_keys, e.set);
    // One transcript serves both derivations here, so this figure holds a single hash, while in
    // the benchmark below each side computes its own.
    const auto transcript = crypto::clutch::era_transcript_hash(in.token, e.era, e.nonce, e.set, e.public_keys, enc->answer);
    auto responder = crypto::clutch::derive_era_keys(in.friendship, e.era, in.era_key, in.history, enc->fresh.span(), transcript);
    // The initiator recovers from the answer the fresh secret that the responder got directly from
    // its encapsulation. With the same secret, transcript and other inputs, both derivations work
    // from equal material.
    auto fresh = crypto::clutch::decapsulate_era_fresh(e, enc->answer);
    auto initiator = crypto::clutch::derive_era_keys(in.friendship, e.era, in.era_key, in.history, fresh->span(), transcript);
    benchmark::DoNotOptimize(responder);
    benchmark::DoNotOptimize(initiator);
  }
}
BENCHMARK(BM_EraStepEndToEnd)->Unit(benchmark::kMillisecond);

// What stays on the UI thread: the responder's encapsulation with its transcript
// and keys (arg 0), or the initiator's decapsulation with them (arg 1).
void BM_EraStepUiThreadPart(benchmark::State& state) {
  const EraInputs in;
  const types::EraEphemeral e = crypto::clutch::generate_era_ephemerals(2, 1);
  // Only the answer is kept, since the initiator gets the fresh secret back by decapsulating it.
  // The ephemeral keys are also made once, before the loop, so their generation is left out of
  // both figures.
  const auto answer = crypto::clutch::encapsulate_era_fresh(e.public_keys, e.set)->answer;
  const bool responder = state.range(0) == 0;
  for (auto _ : state) {
    if (responder) {
      // The responder encapsulates anew in each pass, so its transcript must cover the answer just
      // made and not the one prepared above.
      auto enc = crypto::clutch::encapsulate_era_fresh(e.public_keys, e.set);
      const auto t = crypto::clutch::era_transcript_hash(in.token, e.era, e.nonce, e.set, e.public_keys, enc->answer);
      benchmark::DoNotOptimize(crypto::clutch::derive_era_keys(in.friendship, e.era, in.era_key, in.history, enc->fresh.span(), t));
    } else {
      auto fresh = crypto::clutch::decapsulate_era_fresh(e, answer);
      const auto t = crypto::clutch::era_transcript_hash(in.token, e.era, e.nonce, e.set, e.public_keys, answer);
      benchmark::DoNotOptimize(crypto::clutch::derive_era_keys(in.friendship, e.era, in.era_key, in.history, fresh->span(), t));
    }
  }
}
BENCHMARK(BM_EraStepUiThreadPart)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SystemHash(benchmark::State& state) {
  const base::Bytes input(static_cast<std::size_t>(state.range(0)), 0x5A);
  for (auto _ : state) benchmark::DoNotOptimize(crypto::system_hash(input));
  // Lets the library report a throughput, so that the two input sizes can be compared.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The second size is 2 << 20 = 2,097,152 bytes, or 2 MiB.
BENCHMARK(BM_SystemHash)->Arg(64)->Arg(2 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
