// Speed of the audio bridge and its device side: a render frame pushed with 50
// frames queued (in order, and into the middle), one jitter controller update,
// and one playback callback of 240 samples with a frame played and the sweep
// mixed in.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qorvat/platform/audio/audio_session.hpp"
#include "qorvat/platform/audio/fake_audio_host.hpp"
#include "qorvat/wave/audio_bridge.hpp"

namespace {

using qorvat::wave::AudioBridge;
using qorvat::wave::kFrameSamples;

// The session logs when it opens: the log goes to a folder of the benchmark's own.
void private_log_folder() {
  static const bool done = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("qorvat-audio-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("TMPDIR", dir.c_str(), 1);
    return true;
  }();
  (void)done;
}

// Pushes with 50 frames queued; every 50 pushes the queue is cut back to 50
// (outside the timing). The queued frames leave a free slot between each two.
void push_with_50_queued(benchmark::State& state, bool middle) {
  AudioBridge bridge;
  std::int64_t next = 0;
  const auto refill = [&] {
    bridge.clear_render_frames();
    for (int i = 0; i < 50; ++i) bridge.push_render_frame((next + 2 * i) * 240, std::vector<std::int16_t>(kFrameSamples));
  };
  refill();
  int pushed = 0;
  for (auto _ : state) {
    // Into a free slot between two queued frames, or past the last one.
    const std::int64_t at = middle ? (next + 2 * pushed + 1) * 240 : (next + 100 + pushed) * 240;
    bridge.push_render_frame(at, std::vector<std::int16_t>(kFrameSamples));
    if (++pushed == 50) {
      state.PauseTiming();
      next += 1000;
      pushed = 0;
      refill();
      state.ResumeTiming();
    }
  }
}

void BM_PushRenderFrameInOrder(benchmark::State& state) { push_with_50_queued(state, false); }
BENCHMARK(BM_PushRenderFrameInOrder);

void BM_PushRenderFrameIntoTheMiddle(benchmark::State& state) { push_with_50_queued(state, true); }
BENCHMARK(BM_PushRenderFrameIntoTheMiddle);

void BM_UpdateJitterTarget(benchmark::State& state) {
  AudioBridge bridge;
  qorvat::wave::LossRing ring{};
  std::uint8_t cursor = 0;
  float integrator = 0;
  std::uint32_t n = 0;
  for (auto _ : state) {
    const bool lost = (n++ * 2654435761u) >> 29 == 0;  // about one window in eight lost
    benchmark::DoNotOptimize(bridge.update_jitter_target(ring, cursor, integrator, lost, 2));
  }
}
BENCHMARK(BM_UpdateJitterTarget);

void BM_PlaybackCallbackWithSweep(benchmark::State& state) {
  private_log_folder();
  qorvat::platform::audio::FakeAudioHost host;
  host.set_devices(qorvat::platform::audio::Direction::output, {"Speakers"});
  auto bridge = std::make_shared<AudioBridge>();
  qorvat::platform::audio::AudioSession session(bridge, host, [] { return std::int64_t{0}; });
  if (!session.open()) {
    state.SkipWithError("the fake device did not open");
    return;
  }
  bridge->set_route_volumes({{"Speakers", 80}});
  session.poll();
  const auto sweep = qorvat::wave::connect_sweep();
  std::int64_t position = 0;
  for (auto _ : state) {
    if (bridge->sweep_samples_left() < kFrameSamples) bridge->start_connect_sweep(sweep);
    bridge->push_render_frame(position, std::vector<std::int16_t>(kFrameSamples, 1000));
    position += static_cast<std::int64_t>(kFrameSamples);
    benchmark::DoNotOptimize(host.play());
  }
  bridge->clear_render_log();
}
BENCHMARK(BM_PlaybackCallbackWithSweep);

}  // namespace
