#pragma once
// The own avatar as the vault keeps it: an avatar document (section "image",
// field `pixels` holding the sealed AV1 frame) sealed under the avatar key of a
// seed, opened and decoded into a square RGB picture through the program's own
// colour rule.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"
#include "qxd/schema.hpp"

namespace qorvat::avatar {

using Seed32 = std::span<const std::uint8_t, 32>;

struct Avatar {
  std::uint32_t side = 0;
  base::Bytes rgb;  // side x side x 3 bytes, row-major R, G, B
  friend bool operator==(const Avatar&, const Avatar&) = default;
};

struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  base::Bytes rgb;
};

// Plain BLAKE3 of the seed followed by "avatar-encryption".
std::array<std::uint8_t, 32> avatar_key(Seed32 seed);

// Section "image": `pixels` and `name`, each a wrapped value of encoding 'e'.
qxd::SectionSchema avatar_image_schema();

// The seal held by `pixels`. Errors: "verified avatar parse: {}", "avatar pixels
// field: {}".
std::expected<base::Bytes, std::string> avatar_pixels_field(base::ByteView document);

// The decoded picture through the colour rule: R = Y + 2(V - 1/2), B = Y + 2(U -
// 1/2) (both clamped to [0, 1]), G = (4Y - R - B) / 2, each times 255, clamped and
// truncated.
std::expected<RgbImage, DecodeFailure> decode_avatar(base::ByteView av1, Av1Decoder& decoder);

// Why an avatar did not open. Only `bad_data` says the stored bytes are worthless
// (not an avatar document, not sealed under this key, not a picture, not square).
struct AvatarFailure {
  DecodeFailure::Kind kind = DecodeFailure::Kind::bad_data;
  std::string text;
};

// The square picture of an avatar document under `key`. Logs "Avatar: {}",
// "Avatar: Decryption failed: {}" or "Avatar: decode_avatar failed: {}" by the step
// that failed; a picture that is not square fails without a log line.
std::expected<Avatar, AvatarFailure> open_avatar(base::ByteView document, std::span<const std::uint8_t, 32> key,
                                                 Av1Decoder& decoder);

// open_avatar under the avatar key of the seed.
std::expected<Avatar, AvatarFailure> open_and_decode_avatar(base::ByteView document, Seed32 seed,
                                                            Av1Decoder& decoder);

}  // namespace qorvat::avatar
