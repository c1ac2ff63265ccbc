#pragma once
// libopus encoders of the call engine and the recording builder (48 kHz mono),
// owned; the decoder is in qorvat/wave/opus_decoder.hpp.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "qorvat/wave/opus_decoder.hpp"

struct OpusEncoder;

namespace qorvat::wave {

struct OpusEncoderFree {
  void operator()(OpusEncoder* e) const;
};
using OpusEncoderPtr = std::unique_ptr<OpusEncoder, OpusEncoderFree>;

// The live encoder: restricted low delay, constant bit rate, 16 kbps.
std::expected<OpusEncoderPtr, std::string> make_live_encoder();
// A recording encoder: audio, VBR, 160 kbps, complexity 6.
std::expected<OpusEncoderPtr, std::string> make_recording_encoder();
// An encoder for general audio at `bps` bit/s, variable rate, libopus's default complexity.
std::expected<OpusEncoderPtr, std::string> make_opus_encoder(std::int32_t bps);

// The encoder's lookahead in samples, 120 when the query fails.
int encoder_lookahead(OpusEncoder* e);
bool set_bitrate(OpusEncoder* e, std::int32_t bps);
// The packet's length in `out`, or the libopus error text.
std::expected<std::size_t, std::string> encode_frame(OpusEncoder* e, std::span<const std::int16_t> pcm,
                                                     std::span<std::uint8_t> out);

}  // namespace qorvat::wave
