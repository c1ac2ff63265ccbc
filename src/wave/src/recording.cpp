#include "qorvat/wave/recording.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qorvat::wave {
namespace {

constexpr std::array<std::uint8_t, 4> kTag = {'Q', 'V', 'R', 'C'};
constexpr std::size_t kHead = 4 + 1 + 4 + 4;

std::uint32_t read_u32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void put_u32(base::Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::optional<WaveRecording> read_wave_recording(base::ByteView bytes) {
  if (bytes.size() < kHead || !std::equal(kTag.begin(), kTag.end(), bytes.begin())) return std::nullopt;
  const std::uint8_t channels = bytes[4];
  const std::uint32_t rate = read_u32(bytes.data() + 5);
  const std::uint32_t frames = read_u32(bytes.data() + 9);
  if (channels < 1 || channels > 2 || rate < 8000 || rate > 192000) return std::nullopt;
  const std::uint64_t samples = std::uint64_t{frames} * channels;
  if (bytes.size() - kHead != samples * 2) return std::nullopt;
  WaveRecording out{channels, rate, std::vector<std::int16_t>(samples)};
  const std::uint8_t* p = bytes.data() + kHead;
  for (std::uint64_t i = 0; i < samples; ++i, p += 2) {
    out.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
  }
  return out;
}

base::Bytes write_wave_recording(const WaveRecording& recording) {
  base::Bytes out(kTag.begin(), kTag.end());
  out.push_back(recording.channels);
  put_u32(out, recording.rate);
  put_u32(out, static_cast<std::uint32_t>(recording.frames()));
  for (std::size_t i = 0; i < recording.frames() * recording.channels; ++i) {
    const auto v = static_cast<std::uint16_t>(recording.samples[i]);
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return out;
}

Envelope recording_envelope(const WaveRecording& recording, std::size_t bins) {
  Envelope out;
  out.seconds = recording.seconds();
  const std::size_t frames = recording.frames();
  for (std::size_t ch = 0; ch < recording.channels; ++ch) {
    EnvelopeChannel channel;
    channel.levels.assign(bins, 0.0f);
    float top = 0;
    for (std::size_t b = 0; b < bins && frames > 0; ++b) {
      const std::size_t from = b * frames / bins, to = std::max(from + 1, (b + 1) * frames / bins);
      double sum = 0;
      for (std::size_t f = from; f < std::min(to, frames); ++f) {
        const double v = recording.samples[f * recording.channels + ch] / 32768.0;
        sum += v * v;
      }
      channel.levels[b] = static_cast<float>(sum / static_cast<double>(to - from));
      top = std::max(top, channel.levels[b]);
    }
    channel.peak = static_cast<std::uint64_t>(std::ldexp(static_cast<double>(top), 48));
    out.channels.push_back(std::move(channel));
  }
  return out;
}

}  // namespace qorvat::wave
