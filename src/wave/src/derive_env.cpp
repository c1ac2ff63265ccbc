/*
 * Turns a stored multi-channel recording into one level envelope per channel, and runs that work
 * as a job that sends back its result and wakes the requester.
 */
#include "qorvat/wave/derive_env.hpp"

#include <utility>

#include "qorvat/wave/recording.hpp"

namespace qorvat::wave {
std::optional<std::vector<WaveEnv>> derive_recording_envs(base::ByteView blob) {
  std::optional<WaveRecordingView> view = read_wave_recording(blob);
  if (!view) return std::nullopt;
  const std::size_t n = view->channels();
  WaveEnvBuilder levels = wave_env_new(n);
  std::vector<std::int16_t> step;
  std::vector<std::int16_t> channel(kStepSamples);
  for (std::uint64_t k = 0; next_wave_step_into(*view, step); ++k) {
    for (std::size_t c = 0; c < n; ++c) {
      // Samples are interleaved: with two channels, channel 1 takes step[1], step[3], step[5] and
      // so on.
      for (std::size_t t = 0; t < kStepSamples; ++t) channel[t] = step[t * n + c];
      levels.add_run(c, k * kStepSamples, channel);
    }
  }
  std::vector<WaveEnv> out;
  for (std::size_t c = 0; c < n; ++c) {
    std::optional<WaveEnvFinished> f = wave_env_finish(levels, c);
    if (!f) return std::nullopt;
    out.push_back(make_wave_env(std::move(*f), kWaveRate, levels.shift()));
  }
  return out;
}

void derive_wave_env(WaveEnvJob job) {
  WaveEnvResult result{job.hash, std::nullopt};
  if (job.load) {
    // With no loader or no blob, envs stays empty and the result is still sent.
    if (const std::optional<base::Bytes> blob = job.load(job.hash)) result.envs = derive_recording_envs(*blob);
  }
  (void)job.result.send(std::move(result));
  // Posted after the send, so the result is already queued when the wake arrives.
  base::post_event(job.wake, kWaveEnvWake);
}

}  // namespace qorvat::wave
