#pragma once
// libopus encoders owned by the recording builder (decoders are in recording.hpp).

#include <opus.h>

#include <memory>

namespace qorvat::wave {

struct OpusEncoderFree {
  void operator()(OpusEncoder* e) const { opus_encoder_destroy(e); }
};
using OpusEncoderPtr = std::unique_ptr<OpusEncoder, OpusEncoderFree>;

// A 48 kHz mono encoder for general audio at `bitrate` bit/s, variable rate; none on failure.
inline OpusEncoderPtr make_opus_encoder(opus_int32 bitrate) {
  int err = OPUS_OK;
  OpusEncoderPtr e(opus_encoder_create(48000, 1, OPUS_APPLICATION_AUDIO, &err));
  if (err != OPUS_OK || !e) return nullptr;
  if (opus_encoder_ctl(e.get(), OPUS_SET_BITRATE(bitrate)) != OPUS_OK) return nullptr;
  if (opus_encoder_ctl(e.get(), OPUS_SET_VBR(1)) != OPUS_OK) return nullptr;
  return e;
}

}  // namespace qorvat::wave
