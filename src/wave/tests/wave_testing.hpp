#pragma once
// Test support for recordings: sines, Opus packets made by libopus, spool
// records, and the packets of a kept recording per channel and step.

#include <opus.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "primitives/aead.hpp"
#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/spool_record.hpp"
#include "qorvat/wave/wave_spool.hpp"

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
inline std::vector<std::vector<base::Bytes>> packet_copies(const WaveRecordingView& v) {
  std::vector<std::vector<base::Bytes>> out;
  for (const auto& channel : wave::channel_packets(v)) {
    out.emplace_back();
    for (base::ByteView p : channel) out.back().emplace_back(p.begin(), p.end());
  }
  return out;
}

// A container made by hand: n, kinds, T with its index bytes, the side length, then what follows it.
inline base::Bytes container_bytes(std::uint8_t n, base::Bytes kinds, std::uint32_t index_count, base::Bytes index, std::uint32_t side_length,
                      base::Bytes rest) {
  base::Bytes b(kWaveRecordingMagic.begin(), kWaveRecordingMagic.end());
  b.push_back(n);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(48000 >> (8 * i)));
  b.insert(b.end(), 8, 0);
  b.insert(b.end(), {1, 0, 0, 0, 0});
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(index_count >> (8 * i)));
  b.insert(b.end(), kinds.begin(), kinds.end());
  b.insert(b.end(), index.begin(), index.end());
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(side_length >> (8 * i)));
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// A spool file's bytes made in memory, for tests: records (or any plaintext)
// sealed in file order as `wave::SpoolWriter` seals them.
class SpoolBytes {
 public:
  explicit SpoolBytes(const base::Secret<32>& key) : key_(key) {}
  // Appends one sealed plaintext (the next record index's nonce).
  SpoolBytes& plain(base::ByteView plaintext) {
    const auto nonce = spool_nonce(index_++);
    const base::Bytes sealed = *primitives::aead_seal(primitives::Aead::xchacha20_poly1305, key_.span(), nonce, plaintext);
    bytes_.push_back(static_cast<std::uint8_t>(sealed.size()));
    bytes_.push_back(static_cast<std::uint8_t>(sealed.size() >> 8));
    bytes_.insert(bytes_.end(), sealed.begin(), sealed.end());
    return *this;
  }
  SpoolBytes& add(const SpoolRecord& r) { return plain(encode_spool_record(r)); }
  SpoolBytes& add(const std::vector<SpoolRecord>& rs) {
    for (const SpoolRecord& r : rs) add(r);
    return *this;
  }
  base::Bytes& bytes() { return bytes_; }

 private:
  base::Secret<32> key_;
  std::uint64_t index_ = 0;
  base::Bytes bytes_;
};

inline base::Secret<32> test_key(std::uint8_t fill) {
  std::array<std::uint8_t, 32> k{};
  k.fill(fill);
  return base::Secret<32>(std::span<const std::uint8_t, 32>(k));
}

}  // namespace qorvat::wave::testing
