#pragma once
// The waveform summary of a kept recording that has none stored: the
// "wave-env-derive" job decodes it step by step and summarises every channel.

#include "qorvat/wave/wave_env_job.hpp"

namespace qorvat::wave {

// One summary per channel in channel order, or nothing when the blob is missing,
// is no kept recording, or a channel has no samples.
void derive_wave_env(WaveEnvJob job);

}  // namespace qorvat::wave
