#pragma once
// A kept recording as the blob store holds it, and the waveform envelope made
// from it. The bytes come from peers: the reader checks every size before it
// trusts one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"

namespace qorvat::wave {

// "QVRC", channel count (1 or 2), sample rate (u32 LE, 8000..192000), frame
// count (u32 LE), then frames × channels 16-bit LE samples, interleaved.
struct WaveRecording {
  std::uint8_t channels = 0;
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;  // interleaved
  std::size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
  double seconds() const { return rate == 0 ? 0.0 : static_cast<double>(frames()) / rate; }
};

// The recording in `bytes`, or none when they are malformed (wrong tag, a
// count outside its range, or a length that disagrees with the counts).
std::optional<WaveRecording> read_wave_recording(base::ByteView bytes);
// The bytes `read_wave_recording` reads back.
base::Bytes write_wave_recording(const WaveRecording& recording);

// Per channel: the mean square of each of `bins` equal stretches (0..1) and
// the largest of them as a fixed-point value with 48 fraction bits.
struct EnvelopeChannel {
  std::vector<float> levels;
  std::uint64_t peak = 0;
};
struct Envelope {
  std::vector<EnvelopeChannel> channels;
  double seconds = 0;
};

inline constexpr std::size_t kEnvelopeBins = 256;
Envelope recording_envelope(const WaveRecording& recording, std::size_t bins = kEnvelopeBins);

}  // namespace qorvat::wave
