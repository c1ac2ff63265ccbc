// A call signal's express payload built and sealed, a trial open of a 200-byte
// datagram under a key that is not its own (the drain's cost per era key it
// tries), one step of the call key ratchet beside the reference BLAKE3's
// derive_key, and the beam decode thread's reordering.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "blake3.h"
#include "quiet_wave_log.hpp"
#include "qorvat/wave/beam_decode.hpp"
#include "qorvat/wave/express_payload.hpp"
#include "qorvat/wave/wave_key.hpp"

namespace {

using namespace qorvat::wave;

std::array<std::uint8_t, 32> filled(std::uint8_t v) {
  std::array<std::uint8_t, 32> a{};
  a.fill(v);
  return a;
}

WaveControl offer() {
  WaveControl c;
  c.id.fill(0x1D);
  c.value = filled(0x5A);
  c.key_present = 1;
  c.key = filled(0x6B);
  return c;
}

void build_payload(benchmark::State& state) {
  const ExpressKey key = express_key(filled(1), filled(2));
  const ExpressLink link = filled(0x4C);
  const WaveControl signal = offer();
  for (auto _ : state) benchmark::DoNotOptimize(build_express_payload(key, 1'420'407'826ULL * 1000, link, signal, true));
}
BENCHMARK(build_payload);

void trial_open_200_wrong_key(benchmark::State& state) {
  const ExpressKey sealed_under = express_key(filled(1), filled(2));
  const ExpressKey tried = express_key(filled(3), filled(2));
  const base::Bytes datagram = seal_express_frame(sealed_under, base::Bytes(200 - 41, 0x33));
  for (auto _ : state) benchmark::DoNotOptimize(open_express_payload(tried, datagram));
}
BENCHMARK(trial_open_200_wrong_key);

void ratchet_step(benchmark::State& state) {
  WaveKey chain{base::Secret<32>(std::span<const std::uint8_t, 32>(filled(9))), 0};
  for (auto _ : state) {
    advance_wave_key(chain, chain.step + 1);
    benchmark::DoNotOptimize(chain.key.data());
  }
}
BENCHMARK(ratchet_step);

// The reference: derive_key over 32 bytes with the C sources alone.
void reference_derive_key(benchmark::State& state) {
  std::array<std::uint8_t, 32> key = filled(9);
  for (auto _ : state) {
    blake3_hasher h;
    blake3_hasher_init_derive_key(&h, "QORVAT_WAVE_v1 step");
    blake3_hasher_update(&h, key.data(), key.size());
    blake3_hasher_finalize(&h, key.data(), key.size());
    benchmark::DoNotOptimize(key.data());
  }
}
BENCHMARK(reference_derive_key);

// Frames in batches of 32, every other pair swapped; items are frames.
void beam_reorder(benchmark::State& state) {
  qorvat::bench::QuietWaveLog log;
  BeamReorder reorder(log);
  std::uint32_t next = 0;
  for (auto _ : state) {
    std::vector<BeamFrame> batch;
    batch.reserve(32);
    for (std::uint32_t i = 0; i < 32; i += 2) {
      batch.push_back(BeamFrame{{}, 0, next + i + 1});
      batch.push_back(BeamFrame{{}, 0, next + i});
    }
    next += 32;
    reorder.take(std::move(batch));
  }
  if (reorder.pending() != 0) state.SkipWithError("frames left waiting");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 32);
}
BENCHMARK(beam_reorder);

}  // namespace
