#include <algorithm>
#include <array>
#include <cmath>

#include "qorvat/wave/audio_bridge.hpp"

namespace qorvat::wave {
namespace {

// sin(k · (2000^(n/48000) − 1)) at 11585 (about −9 dBFS): the phase of a sine
// whose frequency rises exponentially from 10 Hz to 20 kHz over one second.
std::array<std::int16_t, kConnectSweepSamples> build_sweep() {
  std::array<std::int16_t, kConnectSweepSamples> out{};
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / 48000.0;
    const double v = 11585.0 * std::sin(8.266367501258683 * 0.9999869818954982 * (std::pow(2000.0, t) - 1.0));
    out[n] = static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0, 32767.0));
  }
  return out;
}

}  // namespace

std::span<const std::int16_t, kConnectSweepSamples> connect_sweep() {
  static const std::array<std::int16_t, kConnectSweepSamples> table = build_sweep();
  return table;
}

}  // namespace qorvat::wave
