/*
 * Scales each wave's stored levels by that wave's peak and keeps the longest duration found.
 */
#include "qorvat/wave/envelope.hpp"

#include <algorithm>
#include <cmath>

namespace qorvat::wave {

Envelope envelope_of(const std::vector<WaveEnv>& envs) {
  Envelope out;
  for (const WaveEnv& e : envs) {
    EnvelopeChannel channel;
    // Dividing by 2^48 turns a pk[0] of 2^47 into 0.5, so a stored 128 becomes 0.25.
    const double top = std::ldexp(static_cast<double>(e.pk[0]), -48);
    channel.levels.reserve(e.bins);
    for (std::uint64_t i = 0; i < e.bins && e.env && i < e.env->size(); ++i) {
      channel.levels.push_back(static_cast<float>((*e.env)[i] / 256.0 * top));
    }
    channel.peak = e.pk[0];
    if (e.rate != 0) out.seconds = std::max(out.seconds, static_cast<double>(e.bins) * e.spb / e.rate);
    out.channels.push_back(std::move(channel));
  }
  return out;
}

}  // namespace qorvat::wave
