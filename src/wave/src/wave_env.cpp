/*
 * Builds a compact envelope of a recording whose length need not be known beforehand. Samples are
 * added up per channel in a fixed number of bins, each covering 2^shift samples; when a run goes
 * past the last bin, neighbours are merged and the shift grows. Finishing turns the sums into mean
 * values per band, scales them to the band's peak and stores them as bytes beside that peak.
 */
#include "qorvat/wave/wave_env.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fatal.hpp"

namespace qorvat::wave {

WaveEnvBuilder::WaveEnvBuilder(std::size_t channels) : channels_(channels) {
  for (Channel& c : channels_) {
    c.sums.assign(kWaveEnvBins, {});
    c.counts.assign(kWaveEnvBins, 0);
  }
}

void WaveEnvBuilder::halve() {
  constexpr std::size_t half = kWaveEnvBins / 2;
  // All channels share one shift, so they have to be halved together.
  for (Channel& c : channels_) {
    for (std::size_t j = 0; j < half; ++j) {
      const auto& a = c.sums[2 * j];
      const auto& b = c.sums[2 * j + 1];
      // Merging in place works because bin j is written only after bins 2j and 2j + 1 were read,
      // and later steps read higher bins.
      c.sums[j] = {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
      c.counts[j] = c.counts[2 * j] + c.counts[2 * j + 1];
    }
    // The upper half still holds sums that were merged below; left there, they would count twice.
    std::fill(c.sums.begin() + half, c.sums.end(), std::array<std::uint64_t, kWaveEnvBands>{});
    std::fill(c.counts.begin() + half, c.counts.end(), 0);
  }
  ++shift_;
}

void WaveEnvBuilder::no_such_channel() { base::fatal("wave_env_add: no such channel"); }

void WaveEnvBuilder::add_run(std::size_t channel, std::uint64_t first, std::span<const std::int16_t> samples) {
  if (channel >= channels_.size()) no_such_channel();
  if (samples.empty()) return;
  // Empty runs have returned by now, so the - 1 cannot wrap. Halving repeats until this last
  // sample falls inside the bins, before any sample is fed.
  const std::uint64_t last = first + samples.size() - 1;
  while ((last >> shift_) >= kWaveEnvBins) halve();
  Channel& c = channels_[channel];
  const std::uint32_t shift = shift_;
  for (std::size_t i = 0; i < samples.size(); ++i) feed(c, static_cast<std::size_t>((first + i) >> shift), samples[i]);
  // The length is the furthest end seen, so an earlier run added later does not shorten it.
  length_ = std::max(length_, last + 1);
}

// A SplitMix64-style mix of n, scaled to between 0 and 1. It keeps no state, so finishing the same
// data again gives the same bytes.
double wave_env_dither(std::uint64_t n) {
  std::uint64_t z = n + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z = z ^ (z >> 31);
  return std::ldexp(static_cast<double>(z), -64);
}

std::optional<WaveEnvFinished> wave_env_finish(const WaveEnvBuilder& b, std::size_t channel) {
  if (channel >= b.channels()) return std::nullopt;
  const std::uint64_t per_bin = std::uint64_t{1} << b.shift();
  // Rounds up so that a partly filled last bin counts: 5 samples at 4 per bin give 2 bins.
  const std::uint64_t bins = std::min<std::uint64_t>(kWaveEnvBins, (b.length() + per_bin - 1) / per_bin);
  if (bins == 0) return std::nullopt;
  const WaveEnvBuilder::Channel& c = b.channel(channel);
  WaveEnvFinished out;
  out.bins = bins;
  out.env.assign(kWaveEnvBands * bins, 0);
  std::vector<double> mean(bins);
  for (std::size_t k = 0; k < kWaveEnvBands; ++k) {
    double top = 0;
    for (std::size_t i = 0; i < bins; ++i) {
      // A bin without samples counts as silence instead of dividing by zero.
      mean[i] = c.counts[i] == 0 ? 0.0 : static_cast<double>(c.sums[i][k]) / static_cast<double>(c.counts[i]);
      top = std::max(top, mean[i]);
    }
    if (top > 0) {
      for (std::size_t i = 0; i < bins; ++i) {
        const double q = mean[i] / top * 256.0;
        const double whole = std::floor(q);
        const double u = wave_env_dither(k * kWaveEnvBins + i);
        // The fraction sets how often a value rounds up: 100.3 becomes 101 when u is below 0.3,
        // else 100. The peak itself reaches 256 and is capped at 255 below.
        const double v = whole + (q - whole > u ? 1.0 : 0.0);
        out.env[k * bins + i] = static_cast<std::uint8_t>(std::min(255.0, v));
      }
    }
    const double fixed = std::round(std::ldexp(top, 18));  // top ÷ 2^30 × 2^48
    // Converting a double of 2^64 or more to a 64-bit integer is undefined, so such peaks are
    // capped first.
    out.pk[k] = fixed >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                                 : static_cast<std::uint64_t>(std::max(0.0, fixed));
  }
  return out;
}

WaveEnv make_wave_env(WaveEnvFinished finished, std::uint32_t rate, std::uint32_t shift) {
  WaveEnv e;
  // Copies of the WaveEnv share this one read-only buffer.
  e.env = std::make_shared<const base::Bytes>(std::move(finished.env));
  e.bins = finished.bins;
  e.pk = finished.pk;
  e.rate = rate;
  // A shift of 32 or more has no 32-bit result, so 0 is stored instead.
  e.spb = shift >= 32 ? 0 : std::uint32_t{1} << shift;
  return e;
}

}  // namespace qorvat::wave
