#pragma once
// The waveform summary of a kept recording that has none stored: the
// "wave-env-derive" job decodes it step by step and summarises every channel.

#include "qorvat/wave/wave_env_job.hpp"

namespace qorvat::wave {

// One summary per channel of a kept recording's bytes, in channel order; none
// when they are no kept recording or a channel has no samples.
std::optional<std::vector<WaveEnv>> derive_recording_envs(base::ByteView recording);

// The thread body: the same for the blob `job.hash` (nothing when it is missing),
// sent as the job's result, then the wake.
void derive_wave_env(WaveEnvJob job);

}  // namespace qorvat::wave
