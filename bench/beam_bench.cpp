// The beam's receive side: a 60 KB video frame opened and rebuilt from its
// datagrams, and the two calls the UI thread makes per button press or media
// start.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "qorvat/wave/beam.hpp"
#include "qorvat/wave/beam_session.hpp"
#include "qorvat/wave/raptorq/object.hpp"
#include "qorvat/wave/wave_datagram.hpp"

namespace {

using namespace qorvat::wave;

std::array<std::uint8_t, 32> bench_secret() {
  std::array<std::uint8_t, 32> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(3 * i + 1);
  return s;
}

void put_le(base::Bytes& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The sealed datagrams of one frame: its source symbols less `lost`, then `repairs` repair symbols.
std::vector<base::Bytes> frame_datagrams(const WaveKey& chain, std::size_t size, std::uint32_t lost, std::uint32_t repairs) {
  std::mt19937 rng(7);
  base::Bytes frame(size);
  for (auto& b : frame) b = static_cast<std::uint8_t>(rng());
  const auto params = *raptorq::derive_parameters({.transfer_length = size, .max_payload = kBeamSymbolSize});
  const auto encoder = *raptorq::ObjectEncoder::make(params, frame);
  const std::uint32_t k = encoder.source_symbols(0);
  std::vector<base::Bytes> out;
  std::uint32_t seq = 0;
  for (std::uint32_t esi = lost; esi < k + repairs; ++esi) {
    base::Bytes p{0};
    put_le(p, 1, 4);
    put_le(p, size, 4);
    put_le(p, 99, 8);
    p.push_back(0);
    p.push_back(static_cast<std::uint8_t>(esi >> 16));
    p.push_back(static_cast<std::uint8_t>(esi >> 8));
    p.push_back(static_cast<std::uint8_t>(esi));
    const base::Bytes symbol = encoder.symbol(0, esi);
    p.insert(p.end(), symbol.begin(), symbol.end());
    out.push_back(*seal_wave_datagram(chain.key.span(), seq++, p, kBeamKind));
  }
  return out;
}

// One frame through a fresh receiver: every datagram opened, the frame rebuilt
// and queued. Arg 0: nothing lost; arg 1: four source symbols lost, six repairs sent.
void BM_BeamFrameOpenAndDecode(benchmark::State& state) {
  const bool lossy = state.range(0) != 0;
  const WaveKey chain = beam_receive_key(bench_secret(), true);
  const auto datagrams = frame_datagrams(chain, 60'000, lossy ? 4 : 0, lossy ? 6 : 0);
  BeamSlots slots;
  for (auto _ : state) {
    BeamReceiver rx(chain, slots);
    for (const base::Bytes& d : datagrams) rx.take(d);
    if (rx.counts().done != 1) state.SkipWithError("frame not rebuilt");
    benchmark::DoNotOptimize(slots.frames.take_all());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 60'000);
}
BENCHMARK(BM_BeamFrameOpenAndDecode)->Arg(0)->Arg(1);

class QuietLog final : public WaveLog {
 public:
  using WaveLog::line;
  void line(std::string_view, std::vector<logging::LogValue> values) override { benchmark::DoNotOptimize(values); }
};

// The beam button during a call with a wave secret: the line built and handed
// to the log (arg 0: a log that drops it; arg 1: the program's log).
void BM_ToggleBeam(benchmark::State& state) {
  QuietLog quiet;
  WaveLog& log = state.range(0) == 0 ? static_cast<WaveLog&>(quiet) : program_wave_log();
  BeamSlots beam;
  std::optional<BeamSendSlot> send;
  const std::optional<WaveState> call = WaveState{};
  for (auto _ : state) {
    toggle_beam(call, true, send, beam, log);
    benchmark::DoNotOptimize(send);
  }
}
BENCHMARK(BM_ToggleBeam)->Arg(0)->Arg(1);

void BM_PublishWavePeerDevice(benchmark::State& state) {
  MediaSlots media;
  std::array<std::uint8_t, 32> device{};
  device.fill(0x42);
  std::uint8_t tag = 1;
  for (auto _ : state) {
    publish_wave_peer_device(media, tag, device);
    tag ^= 1;
  }
}
BENCHMARK(BM_PublishWavePeerDevice);

}  // namespace
