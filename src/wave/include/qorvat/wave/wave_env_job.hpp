#pragma once
// The summary jobs the conversation view starts, each on a thread of its own:
// loading a stored summary ("wave-env", here), deriving one from a kept recording
// ("wave-env-derive", derive_env.hpp) and summarising a music attachment
// ("music-env", music_env.hpp). Each sends one result keyed by the blob it read,
// then wakes the UI thread with kWaveEnvWake.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "qorvat/wave/blob_access.hpp"
#include "qorvat/wave/wave_env.hpp"

namespace qorvat::wave {

inline constexpr std::uint32_t kWaveEnvWake = 4;

struct WaveEnvResult {
  BlobHash hash{};
  std::optional<std::vector<WaveEnv>> envs;  // one per channel; none: no summary could be made
};

struct WaveEnvJob {
  base::Sender<WaveEnvResult> result;
  BlobLoad load;
  BlobHash hash{};
  base::EventWake wake;
};

// Loads and checks the stored summary document `job.hash`; a one-element list or nothing.
void load_wave_env(WaveEnvJob job);

}  // namespace qorvat::wave
