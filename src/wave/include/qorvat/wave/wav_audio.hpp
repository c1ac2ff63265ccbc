#pragma once
// A WAV file's PCM samples as a recording the envelope is made from. The
// bytes come from peers: every chunk size is checked against what is there.

#include <optional>

#include "base/bytes.hpp"
#include "qorvat/wave/recording.hpp"

namespace qorvat::wave {

// The samples of a RIFF "WAVE" file with integer PCM (format 1, or the
// extensible format with the PCM sub-format) of 8, 16, 24 or 32 bits, one or
// two channels, 8000 to 192000 frames a second; each sample kept as its top
// 16 bits. A data chunk longer than the bytes after it is read up to the end,
// and a last partial frame is dropped. None for anything else.
std::optional<WaveRecording> read_wav_audio(base::ByteView bytes);

}  // namespace qorvat::wave
