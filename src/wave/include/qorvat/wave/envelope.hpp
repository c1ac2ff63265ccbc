#pragma once
// The waveform as the conversation rows draw it: per channel a row of mean
// powers (0..1 of full scale) and the loudest of them in 48-bit fixed point,
// made from the channels' waveform summaries.

#include <cstdint>
#include <vector>

#include "qorvat/wave/wave_env.hpp"

namespace qorvat::wave {

struct EnvelopeChannel {
  std::vector<float> levels;
  std::uint64_t peak = 0;
};
struct Envelope {
  std::vector<EnvelopeChannel> channels;
  double seconds = 0;
};

// Each summary's whole-signal band as levels: byte ÷ 256 of its loudest bin's power.
Envelope envelope_of(const std::vector<WaveEnv>& envs);

}  // namespace qorvat::wave
