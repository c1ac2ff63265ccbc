#pragma once
// The waveform summary of a music attachment, on a thread of its own
// ("music-env"): the blob is probed by its content alone, the default audio track
// decoded by FFmpeg and its first two channels fed to the summary builder buffer
// by buffer, so memory stays bounded whatever the file's length.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/wave/wave_env_job.hpp"

namespace qorvat::wave {

// Audio past this is left out of the summary.
inline constexpr std::uint64_t kMusicMaxSeconds = 6 * 3600;

// The summaries of the first two channels of an audio file's bytes, each at the
// file's sample rate; none when it is no audio the decoders know, or holds no samples.
std::optional<std::vector<WaveEnv>> summarise_music_bytes(base::ByteView bytes,
                                                          std::uint64_t max_seconds = kMusicMaxSeconds);

// The thread body: loads the blob, summarises it, sends the result and wakes.
void summarise_music(WaveEnvJob job);

}  // namespace qorvat::wave
