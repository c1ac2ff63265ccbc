/*
 * Loads and parses one stored envelope, then sends a result whether or not that worked, with
 * `envs` empty on failure; the wake event follows the send so the woken side can find the result.
 */
#include "qorvat/wave/wave_env_job.hpp"

#include <utility>

#include "qorvat/wave/wave_env_doc.hpp"

namespace qorvat::wave {

void load_wave_env(WaveEnvJob job) {
  WaveEnvResult result{job.hash, std::nullopt};
  if (job.load) {
    if (const std::optional<base::Bytes> bytes = job.load(job.hash)) {
      if (std::optional<WaveEnv> env = parse_wave_env(*bytes)) result.envs = std::vector<WaveEnv>{std::move(*env)};
    }
  }
  (void)job.result.send(std::move(result));
  base::post_event(job.wake, kWaveEnvWake);
}

}  // namespace qorvat::wave
