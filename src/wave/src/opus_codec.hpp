#pragma once
// libopus encoders and decoders of the call engine (48 kHz mono), owned.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

struct OpusEncoder;
struct OpusDecoder;

namespace qorvat::wave {

struct OpusEncoderFree {
  void operator()(OpusEncoder* e) const;
};
struct OpusDecoderFree {
  void operator()(OpusDecoder* d) const;
};
using OwnedEncoder = std::unique_ptr<OpusEncoder, OpusEncoderFree>;
using OwnedDecoder = std::unique_ptr<OpusDecoder, OpusDecoderFree>;

// The live encoder: restricted low delay, constant bit rate, 16 kbps.
std::expected<OwnedEncoder, std::string> make_live_encoder();
// A recording encoder: audio, VBR, 160 kbps, complexity 6.
std::expected<OwnedEncoder, std::string> make_recording_encoder();
std::expected<OwnedDecoder, std::string> make_decoder();

// The encoder's lookahead in samples, 120 when the query fails.
int encoder_lookahead(OpusEncoder* e);
bool set_bitrate(OpusEncoder* e, std::int32_t bps);
// The packet's length in `out`, or the libopus error text.
std::expected<std::size_t, std::string> encode_frame(OpusEncoder* e, std::span<const std::int16_t> pcm,
                                                     std::span<std::uint8_t> out);

}  // namespace qorvat::wave
