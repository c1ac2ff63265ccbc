// Speed of the call engine's receive side: one media datagram through the
// receive path (open, shape, assembly, its frames' Opus decodes, the playout
// push, the cursor walk) beside its opus_decode calls alone, at 16 kbps (eight
// frames a datagram) and 128 kbps (two); the repair symbol of a window as the
// send side makes it.

#include <benchmark/benchmark.h>
#include <opus.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "quiet_wave_log.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/media_receive.hpp"
#include "qorvat/wave/opus_decoder.hpp"
#include "qorvat/wave/repair_queue.hpp"
#include "qorvat/wave/wave_datagram.hpp"

namespace {

using namespace qorvat::wave;

using QuietLog = qorvat::bench::QuietWaveLog;

// Both ends derive their keys from this one secret: the sender passes true to derive_call_keys and
// the receiver false, which makes one end's media_tx match the other's media_rx.
std::array<std::uint8_t, 32> bench_secret() {
  std::array<std::uint8_t, 32> s{};
  s.fill(0x5A);
  return s;
}

// At eight frames a datagram this is 16,000 frames or 80 s of sound; at two frames it is 4,000
// frames or 20 s.
constexpr std::size_t kDatagrams = 2000;
constexpr std::uint32_t kFirstFrame = 10'000;

// A peer's call at one tier: the sealed datagrams (each window's repair riding
// two later) and every window's frames.
struct PeerCall {
  std::vector<base::Bytes> datagrams;
  std::vector<base::Bytes> frames;
};

PeerCall make_peer_call(std::uint8_t tier) {
  {
    PeerCall c;
    int err = 0;
    OpusEncoder* enc = opus_encoder_create(48'000, 1, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &err);
    opus_encoder_ctl(enc, OPUS_SET_VBR(0));
    opus_encoder_ctl(enc, OPUS_SET_BITRATE(static_cast<opus_int32>(TIER_BPS[tier])));
    const std::size_t fpd = FRAMES_PER_DATAGRAM[tier];
    WaveKey tx = derive_call_keys(bench_secret(), true).media_tx;
    RepairQueue repairs;
    std::array<std::int16_t, 240> pcm{};
    for (std::uint32_t seq = 0; seq < kDatagrams; ++seq) {
      // A window is named by its first frame: datagram 3 starts at frame 10,024 with eight frames
      // a datagram and at 10,006 with two.
      const std::uint32_t frame = kFirstFrame + static_cast<std::uint32_t>(fpd) * seq;
      base::Bytes window(window_bytes(tier), 0);
      for (std::size_t f = 0; f < fpd; ++f) {
        for (std::size_t i = 0; i < 240; ++i) {
          // Time comes from the absolute frame number, so the tones run on without a jump through
          // frames and windows.
          const double t = static_cast<double>((frame + f) * 240 + i) / 48'000.0;
          pcm[i] = static_cast<std::int16_t>(3000 * std::sin(2 * std::numbers::pi * 300 * t) +
                                             1500 * std::sin(2 * std::numbers::pi * 1700 * t));
        }
        std::uint8_t* at = window.data() + f * slot_size(tier);
        const int n = opus_encode(enc, pcm.data(), 240, at + 2, static_cast<int>(SLOT_BYTES[tier]));
        at[0] = static_cast<std::uint8_t>(n);
        // The bare packet is kept too, without its slot header and in sending order, for
        // opus_decode_window to decode the very same frames.
        c.frames.emplace_back(at + 2, at + 2 + n);
      }
      MediaPayload m{.tier = tier, .window_id = frame, .window = window};
      // The pop comes before this window's own repair is pushed below, so a datagram cannot carry
      // the repair of the window it holds. Datagram 0 finds the queue empty and goes without one.
      const std::optional<RepairEntry> repair = repairs.pop_for_send();
      if (repair) m.repair = MediaRepair{repair->tier, repair->window_id, repair->symbol};
      // The key has to stand at the step belonging to this seq before the seal, since the receiver
      // works out its key by the same sequence.
      advance_wave_key(tx, step_of_seq(seq));
      c.datagrams.push_back(*seal_wave_datagram(tx.key.span(), seq, build_media_payload(m), kMediaKind));
      repairs.push({tier, frame, encode_window_repair(window)});
    }
    opus_encoder_destroy(enc);
    return c;
  }
}

const PeerCall& peer_call(std::int64_t tier) {
  // Both calls are built once, at first use, and kept, because the library may run a benchmark
  // function several times to settle its iteration count. Index 0 is tier 0 and any other argument
  // gives tier 3, so the benchmarks may pass only 0 or 3.
  static const PeerCall calls[2] = {make_peer_call(0), make_peer_call(3)};
  return calls[tier == 0 ? 0 : 1];
}

void receive_datagram(benchmark::State& state) {
  const PeerCall& call = peer_call(state.range(0));
  const std::size_t fpd = FRAMES_PER_DATAGRAM[state.range(0)];
  QuietLog log;
  AudioBridge bridge;
  OpusDecoderPtr decoder = *make_opus_decoder();
  auto receiver = std::make_unique<MediaReceiver>();
  CallKeys keys = derive_call_keys(bench_secret(), false);
  const base::Clock::Monotonic now{};
  // The clock starts 2,880 samples (60 ms, or 12 frames) past the first sample of frame 10,000.
  RxContext ctx{.bridge = bridge, .log = log, .now_samples = std::int64_t{kFirstFrame} * 240 + 2880, .now = now,
                .decoder = decoder.get(), .codec_delay = 104};
  std::size_t next = 0;
  for (auto _ : state) {
    // When the datagrams run out they start over at seq 0, so the receiver and its keys are made
    // anew to begin with them. This is done with the timer stopped.
    if (next == kDatagrams) {
      state.PauseTiming();
      receiver = std::make_unique<MediaReceiver>();
      keys = derive_call_keys(bench_secret(), false);
      bridge.clear_render_frames();
      next = 0;
      state.ResumeTiming();
    }
    const MediaArrival arrival{call.datagrams[next++], {}, now};
    // A datagram that does not open skips the decoding, but the cursor walk below still runs for
    // it.
    if (auto opened = receiver->open(arrival, keys.media_rx, keys.feedback_rx)) {
      benchmark::DoNotOptimize(receiver->media(*opened, arrival.arrival, ctx));
    }
    receiver->walk(ctx);
    // The clock moves by the sound one datagram holds: 8 × 240 = 1,920 samples at tier 0 and 480
    // at tier 3.
    ctx.now_samples += static_cast<std::int64_t>(fpd) * 240;
  }
  // Refused datagrams cost less than decoded ones and would flatter the time, so a drop in this
  // receiver's tally marks the run as failed.
  if (receiver->tally().shape_drop != 0 || receiver->tally().open_drop != 0) state.SkipWithError("datagrams refused");
}
BENCHMARK(receive_datagram)->Arg(0)->Arg(3);

// The frames of a window decoded by libopus alone.
void opus_decode_window(benchmark::State& state) {
  const PeerCall& call = peer_call(state.range(0));
  const std::size_t fpd = FRAMES_PER_DATAGRAM[state.range(0)];
  OpusDecoderPtr decoder = *make_opus_decoder();
  std::array<std::int16_t, 240> pcm{};
  std::size_t next = 0;
  for (auto _ : state) {
    // One iteration decodes a whole window, eight packets or two, to compare directly with one
    // iteration of receive_datagram.
    for (std::size_t f = 0; f < fpd; ++f) {
      const base::Bytes& frame = call.frames[next];
      next = (next + 1) % call.frames.size();
      benchmark::DoNotOptimize(
          opus_decode(decoder.get(), frame.data(), static_cast<opus_int32>(frame.size()), pcm.data(), 240, 0));
    }
  }
}
BENCHMARK(opus_decode_window)->Arg(0)->Arg(3);

// The repair symbol of a 168-byte window (tier 3) as the send side makes it.
void window_repair(benchmark::State& state) {
  base::Bytes window(window_bytes(3));
  // The factor 37 is odd and the window shorter than 256 bytes, so no byte value repeats; i = 7
  // gives 270, stored as 14.
  for (std::size_t i = 0; i < window.size(); ++i) window[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (auto _ : state) benchmark::DoNotOptimize(encode_window_repair(window));
  // The 168 is written out and has to follow window_bytes(3) if that changes, or the reported
  // throughput is off.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 168);
}
BENCHMARK(window_repair);

}  // namespace
