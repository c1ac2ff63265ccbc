#pragma once
// The waveform summary of audio: per channel at most 131,072 bins, each the mean
// power of four bands (the whole signal, low, middle, high) over a run of
// samples, scaled to one byte per band and bin. The builder takes samples in one
// streaming pass with fixed memory: when the bins run out it halves the time
// resolution instead of growing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/wave/band_split.hpp"

namespace qorvat::wave {

inline constexpr std::size_t kWaveEnvBins = 131'072;
inline constexpr std::size_t kWaveEnvBands = 4;

class WaveEnvBuilder {
 public:
  explicit WaveEnvBuilder(std::size_t channels);

  std::size_t channels() const { return channels_.size(); }
  // Samples per bin are 2^shift.
  std::uint32_t shift() const { return shift_; }
  // One more than the highest sample index added.
  std::uint64_t length() const { return length_; }

  // Inline: it runs once per sample of every summarised channel.
  void add(std::size_t channel, std::uint64_t index, std::int16_t sample) {
    if (channel >= channels_.size()) no_such_channel();
    while ((index >> shift_) >= kWaveEnvBins) halve();
    feed(channels_[channel], static_cast<std::size_t>(index >> shift_), sample);
    if (index >= length_) length_ = index + 1;
  }
  // `samples` at indexes first, first + 1, ...
  void add_run(std::size_t channel, std::uint64_t first, std::span<const std::int16_t> samples);

  struct Channel {
    std::vector<std::array<std::uint64_t, kWaveEnvBands>> sums;  // x², low², mid², high²
    std::vector<std::uint64_t> counts;  // one count serves all four bands: each add feeds them all
    WaveBandFilter split;
  };
  const Channel& channel(std::size_t c) const { return channels_[c]; }

 private:
  static void feed(Channel& c, std::size_t bin, std::int16_t sample) {
    const Bands b = wave_band_split(c.split, sample);
    auto& s = c.sums[bin];
    s[0] += static_cast<std::uint64_t>(std::int64_t{sample} * sample);
    s[1] += static_cast<std::uint64_t>(b.low * b.low);
    s[2] += static_cast<std::uint64_t>(b.mid * b.mid);
    s[3] += static_cast<std::uint64_t>(b.high * b.high);
    ++c.counts[bin];
  }
  [[noreturn]] static void no_such_channel();
  void halve();
  std::vector<Channel> channels_;
  std::uint32_t shift_ = 0;
  std::uint64_t length_ = 0;
};

// A finished channel: the loudest bin's power per band (48-bit fixed point of
// full scale), the bin count and the bytes, band-major (4 × bins).
struct WaveEnvFinished {
  std::array<std::uint64_t, kWaveEnvBands> pk{};
  std::uint64_t bins = 0;
  base::Bytes env;
};

// The summary of one channel as the conversation view draws it; shared, never changed.
struct WaveEnv {
  std::shared_ptr<const base::Bytes> env;  // 4 × bins bytes, band-major
  std::uint64_t bins = 0;
  std::array<std::uint64_t, kWaveEnvBands> pk{};
  std::uint32_t rate = 0;
  std::uint32_t spb = 0;  // samples per bin
};

inline WaveEnvBuilder wave_env_new(std::size_t channels) { return WaveEnvBuilder(channels); }
inline void wave_env_add(WaveEnvBuilder& b, std::size_t channel, std::uint64_t index, std::int16_t sample) {
  b.add(channel, index, sample);
}
// None when the channel has no bins.
std::optional<WaveEnvFinished> wave_env_finish(const WaveEnvBuilder& b, std::size_t channel);

// The finished channel as a shared summary of `rate` with the builder's bin width.
WaveEnv make_wave_env(WaveEnvFinished finished, std::uint32_t rate, std::uint32_t shift);

// The dither value in [0, 1) for bin index n: SplitMix64's output mix over 2^64.
double wave_env_dither(std::uint64_t n);

}  // namespace qorvat::wave
