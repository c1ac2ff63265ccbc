#pragma once
// The own avatar as the vault keeps it: an avatar document (section "image",
// field `pixels` holding the sealed AV1 frame) sealed under the avatar key of a
// seed, opened and decoded into a square RGB picture through the program's own
// colour rule.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/clock.hpp"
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

// A bare AV1 avatar: the picture when it decodes and is square, nothing for any
// decoding error or a picture that is not square.
std::optional<Avatar> decode_avatar_bytes(base::ByteView av1, Av1Decoder& decoder);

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

// The avatar seal of `payload` (at least one byte) under `key`: a fresh 24-byte
// nonce, then the 'v' 'a' frame (size class '3' to '6', the length minus one
// little-endian, the payload) under XChaCha20-Poly1305 with its tag. Error:
// "Encryption failed: {}".
std::expected<base::Bytes, std::string> seal_avatar_payload(base::ByteView payload, std::span<const std::uint8_t, 32> key);

// The signed avatar document: `pixels` holds the seal of the AV1 frame under
// `key`, `name` (only for a non-empty name) the seal of the name; the header
// names the Ed25519 key of `signing_seed`, which signs the document; created
// at the clock's now.
std::expected<base::Bytes, std::string> build_signed_avatar_doc(base::ByteView av1, std::span<const std::uint8_t, 32> key,
                                                                std::span<const std::uint8_t, 32> signing_seed,
                                                                std::optional<std::string_view> name,
                                                                base::Clock& clock = base::system_clock());

// The document's display name under `key`: nothing for a missing field, a seal
// that does not open, or a name that is empty or not UTF-8.
std::optional<std::string> open_avatar_name(base::ByteView document, std::span<const std::uint8_t, 32> key);

}  // namespace qorvat::avatar
