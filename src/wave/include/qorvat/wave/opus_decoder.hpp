#pragma once
// A libopus decoder (48 kHz mono), owned: the engine's peer path and the readers
// of kept recordings decode through it.

#include <expected>
#include <memory>
#include <string>

struct OpusDecoder;

namespace qorvat::wave {

struct OpusDecoderFree {
  void operator()(OpusDecoder* d) const;
};
using OpusDecoderPtr = std::unique_ptr<OpusDecoder, OpusDecoderFree>;

// A 48 kHz mono decoder, or the libopus error text.
std::expected<OpusDecoderPtr, std::string> make_opus_decoder();

}  // namespace qorvat::wave
