#pragma once
// Test support for recordings: sines, Opus packets made by libopus, spool
// records, and the packets of a kept recording per channel and step.

#include <opus.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/spool_record.hpp"

namespace qorvat::wave::testing {

inline std::uint64_t ticks_ms(double ms) {
  return static_cast<std::uint64_t>(std::llround(ms * 1'420'407'826.0 / 1000.0));
}

inline std::vector<std::int16_t> sine(std::size_t count, double hz, double amplitude, std::size_t start = 0,
                                      double rate = 48000) {
  std::vector<std::int16_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * (start + i) / rate)));
  }
  return out;
}

// Encodes runs of `frame` samples (240 or 480) with one encoder, as a call would.
class PacketMaker {
 public:
  explicit PacketMaker(opus_int32 bitrate = 64000) {
    int err = 0;
    enc_ = opus_encoder_create(48000, 1, OPUS_APPLICATION_AUDIO, &err);
    opus_encoder_ctl(enc_, OPUS_SET_BITRATE(bitrate));
  }
  ~PacketMaker() { opus_encoder_destroy(enc_); }
  PacketMaker(const PacketMaker&) = delete;
  PacketMaker& operator=(const PacketMaker&) = delete;
  base::Bytes packet(const std::vector<std::int16_t>& pcm) {
    std::vector<unsigned char> buf(4000);
    const opus_int32 n = opus_encode(enc_, pcm.data(), static_cast<int>(pcm.size()), buf.data(), 4000);
    buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buf;
  }

 private:
  OpusEncoder* enc_ = nullptr;
};

inline base::Bytes pcm_bytes(const std::vector<std::int16_t>& pcm) {
  base::Bytes out;
  for (std::int16_t s : pcm) {
    out.push_back(static_cast<std::uint8_t>(s));
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  return out;
}

inline SpoolRecord record(std::uint8_t flags, std::uint64_t stamp, base::Bytes payload = {}) {
  SpoolRecord r;
  r.flags = flags;
  r.stamp = stamp;
  r.payload = std::move(payload);
  return r;
}

// Per channel, per 5 ms or 10 ms piece in order: the packet's bytes.
inline std::vector<std::vector<base::Bytes>> channel_packets(const WaveRecordingView& v) {
  std::vector<std::vector<base::Bytes>> out(v.channels());
  std::size_t at = 0;
  const base::Bytes& p = v.packets;
  while (true) {
    for (std::size_t c = 0; c < v.channels(); ++c) {
      for (std::size_t k = 0; k < v.kinds[c]; ++k) {
        if (p.size() - at < 2) return out;
        const std::size_t len = p[at] | p[at + 1] << 8;
        if (p.size() - at - 2 < len) return out;
        out[c].emplace_back(p.begin() + static_cast<std::ptrdiff_t>(at + 2),
                            p.begin() + static_cast<std::ptrdiff_t>(at + 2 + len));
        at += 2 + len;
      }
    }
  }
}

}  // namespace qorvat::wave::testing
