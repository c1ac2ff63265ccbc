// Hashing, AEAD, Ed25519 and the PQClean KEMs.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "primitives/aead.hpp"
#include "primitives/blake3.hpp"
#include "primitives/detail/blake3_kernels.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/pq_kems.hpp"

namespace {

// Measures hashing, encryption, signatures and key encapsulation on inputs prepared before the
// timed loops. The chained BLAKE3 benchmarks feed each result into the next call, so they show the
// latency of dependent calls rather than overlapped throughput. Those benchmarks choose a kernel
// through use_scalar_kernel and must put the best one back when done, because the choice is shared
// state that outlasts them. The KEM functions take their algorithm as a pointer bound at
// registration.
void BM_Blake3(benchmark::State& state) {
  const base::Bytes data(static_cast<std::size_t>(state.range(0)), 0xAB);
  for (auto _ : state) benchmark::DoNotOptimize(primitives::blake3(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Sizes run from a single 64-byte block through 2, 4, 6, 8 and 16 chunks of 1,024 bytes to 1 MiB,
// which is 1,024 chunks.
BENCHMARK(BM_Blake3)->Arg(64)->Arg(2 << 10)->Arg(4 << 10)->Arg(6 << 10)->Arg(8 << 10)->Arg(16 << 10)->Arg(1 << 20);

// One-chain compressions each waiting for the one before: through the chaining value
// (the blocks of a chunk), through the message (parents up a tree, 32-byte words),
// and whole blocks of a chunk in one call. Arg 0 is the kernel: best, portable.
bool use_scalar_kernel(benchmark::State& state) {
  // The argument is cast straight to the enum, so the 0 and 1 of DenseRange depend on the order of
  // its values.
  const auto kernel = static_cast<primitives::detail::Blake3ScalarKernel>(state.range(0));
  // On false the caller has to return before its loop, as the run is already marked as skipped.
  if (primitives::detail::select_blake3_scalar_kernel(kernel)) return true;
  state.SkipWithError("kernel not on this CPU");
  return false;
}

void BM_Blake3CompressChain(benchmark::State& state) {
  if (!use_scalar_kernel(state)) return;
  std::uint8_t block[64];
  // The cast keeps the low byte: i = 37 gives 259, stored as 3.
  for (int i = 0; i < 64; ++i) block[i] = static_cast<std::uint8_t>(7 * i);
  std::uint32_t cv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::uint64_t counter = 0;
  // cv is both input and output, so no call can start before the previous one has finished.
  for (auto _ : state) primitives::detail::blake3_compress(cv, block, 64, counter++, 0);
  benchmark::DoNotOptimize(cv);
  // Without this, benchmarks run afterwards would be measured on the kernel chosen here.
  primitives::detail::select_blake3_scalar_kernel(primitives::detail::Blake3ScalarKernel::best);
}
BENCHMARK(BM_Blake3CompressChain)->DenseRange(0, 1);

void BM_Blake3ParentChain(benchmark::State& state) {
  if (!use_scalar_kernel(state)) return;
  std::uint32_t pair[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (auto _ : state) {
    // The chaining value starts again from the BLAKE3 initial words on every pass, which leaves
    // the message as the only link between calls.
    std::uint32_t cv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                           0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
    // Flag 4 marks a parent node in BLAKE3, whose 64-byte message is two 32-byte child values.
    primitives::detail::blake3_compress(cv, reinterpret_cast<const std::uint8_t*>(pair), 64, 0, 4);
    // Overwrites words 0 to 7, the left child, with the new value; words 8 to 15 keep 9 to 16
    // throughout.
    std::memcpy(pair, cv, sizeof cv);
  }
  benchmark::DoNotOptimize(pair);
  primitives::detail::select_blake3_scalar_kernel(primitives::detail::Blake3ScalarKernel::best);
}
BENCHMARK(BM_Blake3ParentChain)->DenseRange(0, 1);

// The 32-byte word form, each digest the next input (as the handle hash's chains).
void BM_Blake3WordsChain(benchmark::State& state) {
  if (!use_scalar_kernel(state)) return;
  std::array<std::uint32_t, 8> words = {1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : state) words = primitives::blake3_32_words(reinterpret_cast<const std::uint8_t*>(words.data()));
  benchmark::DoNotOptimize(words);
  primitives::detail::select_blake3_scalar_kernel(primitives::detail::Blake3ScalarKernel::best);
}
BENCHMARK(BM_Blake3WordsChain)->DenseRange(0, 1);

void BM_Blake3ChunkBlocks(benchmark::State& state) {
  if (!use_scalar_kernel(state)) return;
  std::uint8_t chunk[1024];
  for (int i = 0; i < 1024; ++i) chunk[i] = static_cast<std::uint8_t>(3 * i);
  std::uint32_t cv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Sixteen blocks of 64 bytes make the 1,024 bytes counted below. The chunk never changes, but cv
  // carries over, so the calls still form a chain.
  for (auto _ : state) primitives::detail::blake3_compress_blocks(cv, chunk, 16, 0, 1);
  benchmark::DoNotOptimize(cv);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
  primitives::detail::select_blake3_scalar_kernel(primitives::detail::Blake3ScalarKernel::best);
}
BENCHMARK(BM_Blake3ChunkBlocks)->DenseRange(0, 1);

void BM_XChaCha20Poly1305Seal(benchmark::State& state) {
  const base::Bytes data(static_cast<std::size_t>(state.range(0)), 0x11);
  std::array<std::uint8_t, 32> key{};
  std::array<std::uint8_t, 24> nonce{};
  // Same length as the input, because the tag is returned apart from the ciphertext. Allocated
  // once, so the loop does not time the allocation.
  base::Bytes out(data.size());
  for (auto _ : state) {
    auto tag = primitives::aead_seal_detached(primitives::Aead::xchacha20_poly1305, key, nonce,
                                              data, {}, out);
    benchmark::DoNotOptimize(tag);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_XChaCha20Poly1305Seal)->Arg(256)->Arg(64 << 10);

const base::Bytes kMessage(64, 0x42);

void BM_Ed25519Sign(benchmark::State& state) {
  const auto pair = primitives::Ed25519KeyPair::generate();
  for (auto _ : state) benchmark::DoNotOptimize(pair.sign(kMessage));
}
BENCHMARK(BM_Ed25519Sign)->Unit(benchmark::kMicrosecond);

void BM_Ed25519Verify(benchmark::State& state) {
  const auto pair = primitives::Ed25519KeyPair::generate();
  // Made with the same key and message that the loop verifies, so the signature matches its
  // inputs.
  const auto sig = pair.sign(kMessage);
  for (auto _ : state) {
    benchmark::DoNotOptimize(primitives::ed25519_verify(pair.public_key(), kMessage, sig));
  }
}
BENCHMARK(BM_Ed25519Verify)->Unit(benchmark::kMicrosecond);

void BM_KemKeypair(benchmark::State& state, const primitives::Kem* kem) {
  for (auto _ : state) benchmark::DoNotOptimize(primitives::kem_keypair(*kem));
}
void BM_KemEncapsulate(benchmark::State& state, const primitives::Kem* kem) {
  const auto pair = primitives::kem_keypair(*kem);
  for (auto _ : state) benchmark::DoNotOptimize(primitives::kem_encapsulate(*kem, pair.public_key));
}
void BM_KemDecapsulate(benchmark::State& state, const primitives::Kem* kem) {
  const auto pair = primitives::kem_keypair(*kem);
  // The ciphertext is made for this very key pair, so decapsulation gets matching inputs.
  const auto enc = *primitives::kem_encapsulate(*kem, pair.public_key);
  for (auto _ : state) {
    benchmark::DoNotOptimize(primitives::kem_decapsulate(*kem, enc.ciphertext, pair.secret_key));
  }
}

BENCHMARK_CAPTURE(BM_KemKeypair, ml_kem_1024, &primitives::ml_kem_1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KemEncapsulate, ml_kem_1024, &primitives::ml_kem_1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KemDecapsulate, ml_kem_1024, &primitives::ml_kem_1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KemKeypair, hqc_256, &primitives::hqc_256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KemEncapsulate, hqc_256, &primitives::hqc_256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KemDecapsulate, hqc_256, &primitives::hqc_256)->Unit(benchmark::kMillisecond);
// A fixed count of 3 replaces the library's own search for an iteration count, which bounds the
// time spent on key generation.
BENCHMARK_CAPTURE(BM_KemKeypair, mceliece460896, &primitives::mceliece460896)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
// Reported in microseconds, unlike key generation above; the key pair made during setup is not
// part of the figure.
BENCHMARK_CAPTURE(BM_KemEncapsulate, mceliece460896, &primitives::mceliece460896)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KemDecapsulate, mceliece460896, &primitives::mceliece460896)->Unit(benchmark::kMicrosecond);

}  // namespace
