/*
 * Wraps libopus for 48 kHz mono: one helper creates and configures the encoders, and the public
 * functions differ only in the settings they pass. Errors come back as text, and the owning
 * pointers destroy the codec states.
 */
#include "opus_codec.hpp"

#include <opus.h>

namespace qorvat::wave {
namespace {

std::string create_error(const char* what, int code) {
  return std::string(what) + " failed (" + std::to_string(code) + "): " + opus_strerror(code);
}

// A negative complexity leaves libopus's default in place. If a setting is refused, the encoder
// already created is freed by its pointer on return.
std::expected<OpusEncoderPtr, std::string> encoder(int application, int vbr, int bps, int complexity) {
  int error = OPUS_OK;
  OpusEncoderPtr e(opus_encoder_create(48000, 1, application, &error));
  if (error != OPUS_OK || !e) return std::unexpected(create_error("opus_encoder_create", error));
  if (opus_encoder_ctl(e.get(), OPUS_SET_VBR(vbr)) != OPUS_OK ||
      opus_encoder_ctl(e.get(), OPUS_SET_BITRATE(bps)) != OPUS_OK ||
      (complexity >= 0 && opus_encoder_ctl(e.get(), OPUS_SET_COMPLEXITY(complexity)) != OPUS_OK)) {
    return std::unexpected(std::string("opus_encoder_ctl failed"));
  }
  return e;
}

}  // namespace

void OpusEncoderFree::operator()(OpusEncoder* e) const { opus_encoder_destroy(e); }
void OpusDecoderFree::operator()(OpusDecoder* d) const { opus_decoder_destroy(d); }

std::expected<OpusEncoderPtr, std::string> make_live_encoder() {
  // At a constant 16,000 bit/s, a 240-sample frame lasts 5 ms and takes 80 bits, or 10 bytes.
  return encoder(OPUS_APPLICATION_RESTRICTED_LOWDELAY, 0, 16000, -1);
}

std::expected<OpusEncoderPtr, std::string> make_recording_encoder() {
  return encoder(OPUS_APPLICATION_AUDIO, 1, 160000, 6);
}

std::expected<OpusEncoderPtr, std::string> make_opus_encoder(std::int32_t bps) {
  return encoder(OPUS_APPLICATION_AUDIO, 1, bps, -1);
}

std::expected<OpusDecoderPtr, std::string> make_opus_decoder() {
  int error = OPUS_OK;
  OpusDecoderPtr d(opus_decoder_create(48000, 1, &error));
  if (error != OPUS_OK || !d) return std::unexpected(create_error("opus_decoder_create", error));
  return d;
}

int encoder_lookahead(OpusEncoder* e) {
  opus_int32 lookahead = 0;
  if (opus_encoder_ctl(e, OPUS_GET_LOOKAHEAD(&lookahead)) != OPUS_OK) return 120;
  return lookahead;
}

bool set_bitrate(OpusEncoder* e, std::int32_t bps) { return opus_encoder_ctl(e, OPUS_SET_BITRATE(bps)) == OPUS_OK; }

std::expected<std::size_t, std::string> encode_frame(OpusEncoder* e, std::span<const std::int16_t> pcm,
                                                     std::span<std::uint8_t> out) {
  // With one channel, pcm.size() is the frame size libopus expects, so it must be a valid Opus
  // duration such as 240 samples. The size of out caps the packet, and a negative result is an
  // error code, not a length.
  const opus_int32 n = opus_encode(e, pcm.data(), static_cast<int>(pcm.size()), out.data(),
                                   static_cast<opus_int32>(out.size()));
  if (n < 0) return std::unexpected(std::string(opus_strerror(n)));
  return static_cast<std::size_t>(n);
}

}  // namespace qorvat::wave
