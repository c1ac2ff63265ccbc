#pragma once
// The AV1 decoder behind avatars: one AV1 frame in, its 8-bit 4:2:0 planes out.
// A failure says whether the bytes themselves are at fault (not an AV1 picture
// this program can show) or the decoder could not do its work (missing, out of
// memory, a feature it lacks): only the first is a verdict on the data.

#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::avatar {

struct YuvPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Row-major planes without padding: Y is width x height, U and V are
  // ceil(width/2) x ceil(height/2).
  base::Bytes y, u, v;
};

struct DecodeFailure {
  enum class Kind : std::uint8_t {
    bad_data,     // the bytes are not a picture this decoder can show
    unavailable,  // no decoder, or it failed for a reason of its own
  };
  Kind kind = Kind::bad_data;
  std::string text;

  static DecodeFailure bad_data(std::string text) { return {Kind::bad_data, std::move(text)}; }
  static DecodeFailure unavailable(std::string text) { return {Kind::unavailable, std::move(text)}; }
};

class Av1Decoder {
 public:
  virtual ~Av1Decoder() = default;
  virtual std::expected<YuvPicture, DecodeFailure> decode(base::ByteView av1) = 0;
};

// The system's AV1 decoder (libdav1d); shared, safe to use from any thread (each
// call opens its own decoding context).
Av1Decoder& system_av1_decoder();

// Avatars are 256 × 256; one from a peer or the service larger than
// kAvatarMaxSide × kAvatarMaxSide pixels is refused before it is decoded.
inline constexpr unsigned kAvatarMaxSide = 1024;
// The system's AV1 decoder with that limit, for avatars from outside.
Av1Decoder& avatar_av1_decoder();

}  // namespace qorvat::avatar
