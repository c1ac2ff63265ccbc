// The fountain code: one repair symbol of a voice window, and a video frame
// restored from its surviving source symbols and repairs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "qorvat/wave/raptorq/block.hpp"

namespace {

using qorvat::wave::raptorq::BlockDecoder;
using qorvat::wave::raptorq::BlockEncoder;

base::Bytes noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  base::Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// A 168-byte window (K = 1): the encoder made and its repair symbol (ESI 1)
// written, with the block size's schedule already cached.
void BM_RaptorqWindowRepair(benchmark::State& state) {
  const base::Bytes window = noise(168, 1);
  base::Bytes repair(168);
  (void)BlockEncoder::make(window, 168);
  for (auto _ : state) {
    auto encoder = BlockEncoder::make(window, 168);
    encoder->write_symbol(1, repair);
    benchmark::DoNotOptimize(repair.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 168);
}
BENCHMARK(BM_RaptorqWindowRepair);

// A lost 168-byte window restored from its repair symbol alone.
void BM_RaptorqWindowRestore(benchmark::State& state) {
  const base::Bytes window = noise(168, 4);
  const base::Bytes repair = BlockEncoder::make(window, 168)->symbol(1);
  for (auto _ : state) {
    auto decoder = BlockDecoder::make(1, 168);
    auto out = decoder->add(1, repair);
    if (!out || !*out) state.SkipWithError("not restored");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 168);
}
BENCHMARK(BM_RaptorqWindowRestore);

// A video frame of K = 52 symbols of 1160 bytes: four source symbols lost,
// the block restored from the other 48 and four repair symbols.
void BM_RaptorqFrameRestore(benchmark::State& state) {
  constexpr std::uint32_t k = 52;
  constexpr std::size_t t = 1160;
  const base::Bytes frame = noise(k * t, 2);
  auto encoder = BlockEncoder::make(frame, t);
  std::vector<std::pair<std::uint32_t, base::Bytes>> arriving;
  for (std::uint32_t esi = 0; esi < k + 4; ++esi) {
    if (esi % 13 == 5) continue;  // the four lost ones
    arriving.emplace_back(esi, encoder->symbol(esi));
  }
  for (auto _ : state) {
    auto decoder = BlockDecoder::make(k, t);
    std::optional<base::Bytes> restored;
    for (const auto& [esi, symbol] : arriving) {
      if (auto out = decoder->add(esi, symbol); out && *out) restored = std::move(*out);
    }
    if (!restored || *restored != frame) state.SkipWithError("not restored");
    benchmark::DoNotOptimize(restored);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k * t);
}
BENCHMARK(BM_RaptorqFrameRestore);

// Encoding the same frame and its four repair symbols.
void BM_RaptorqFrameEncode(benchmark::State& state) {
  constexpr std::uint32_t k = 52;
  constexpr std::size_t t = 1160;
  const base::Bytes frame = noise(k * t, 3);
  base::Bytes repair(t);
  for (auto _ : state) {
    auto encoder = BlockEncoder::make(frame, t);
    for (std::uint32_t esi = k; esi < k + 4; ++esi) encoder->write_symbol(esi, repair);
    benchmark::DoNotOptimize(repair.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * k * t);
}
BENCHMARK(BM_RaptorqFrameEncode);

}  // namespace
