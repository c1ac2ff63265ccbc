#pragma once
// Avatars for tests: small AV1 frames made with a lossless encoder, a decoder
// double, and the avatar document around a sealed frame.

#include <array>
#include <cstdint>
#include <functional>

#include "base/bytes.hpp"
#include "primitives/aead.hpp"
#include "primitives/random.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "qxd/builder.hpp"

namespace qorvat::avatar::testing {

// 16 x 16, lossless: Y(x, y) = (16x + y) mod 256, U(x, y) = 64 + 8x, V(x, y) = 200 - 8y.
inline const base::Bytes kSquareAv1 = {
    0x12, 0x00, 0x0a, 0x06, 0x18, 0x0c, 0xff, 0xfb, 0x00, 0x80, 0x32, 0x6d, 0x10, 0x00, 0x00, 0xd8, 0x15, 0xd5, 0xb6,
    0x0b, 0x2f, 0xc3, 0xa4, 0xda, 0x16, 0xd4, 0xbc, 0xca, 0xf6, 0xfd, 0x39, 0x33, 0xdf, 0xbf, 0x3a, 0x31, 0xfb, 0xd5,
    0x96, 0x45, 0x03, 0x27, 0xa6, 0x6e, 0x8b, 0xa0, 0x5e, 0x8d, 0xc7, 0x9c, 0x3e, 0x2a, 0x38, 0xf3, 0xce, 0x08, 0xb8,
    0xe4, 0xee, 0x53, 0x5c, 0x09, 0xc9, 0x12, 0x51, 0x08, 0x16, 0x5c, 0x56, 0x83, 0x5f, 0xd1, 0xf4, 0x31, 0xbe, 0x3e,
    0xa6, 0x2c, 0x93, 0x36, 0x84, 0xc8, 0x9a, 0xcd, 0x73, 0xca, 0x67, 0xd1, 0x34, 0x1e, 0xef, 0xf8, 0xf6, 0xea, 0xc6,
    0x83, 0xb7, 0xab, 0xfd, 0x94, 0xdd, 0x39, 0xe5, 0xce, 0xc8, 0x02, 0xa0, 0xe8, 0xec, 0x79, 0x2c, 0x2c, 0x0d, 0xc5,
    0x19, 0x34, 0x52, 0x2d, 0xe7, 0x90, 0x98};
// 32 x 16, lossless, flat: Y = 100, U = V = 128.
inline const base::Bytes kWideAv1 = {0x12, 0x00, 0x0a, 0x06, 0x18, 0x10, 0xff, 0xfd, 0x80, 0x40, 0x32,
                                     0x0a, 0x10, 0x00, 0x00, 0x00, 0x1f, 0x7c, 0x96, 0x5b, 0xa2, 0xc0};

// Answers every call with what `answer` gives.
class FakeDecoder final : public Av1Decoder {
 public:
  using Answer = std::function<std::expected<YuvPicture, DecodeFailure>(base::ByteView)>;
  explicit FakeDecoder(Answer answer) : answer_(std::move(answer)) {}
  std::expected<YuvPicture, DecodeFailure> decode(base::ByteView av1) override {
    ++calls;
    return answer_(av1);
  }
  int calls = 0;

 private:
  Answer answer_;
};

// A flat picture of one Y, U and V value.
inline YuvPicture flat_picture(std::uint32_t w, std::uint32_t h, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  const std::size_t c = static_cast<std::size_t>((w + 1) / 2) * ((h + 1) / 2);
  return YuvPicture{w, h, base::Bytes(static_cast<std::size_t>(w) * h, y), base::Bytes(c, u), base::Bytes(c, v)};
}

// Nonce, then the 'v' 'a' frame of the payload sealed under `key`.
inline base::Bytes seal_avatar(base::ByteView payload, std::span<const std::uint8_t, 32> key) {
  base::Bytes frame = {'v', 'a', '5'};
  const std::uint32_t n = static_cast<std::uint32_t>(payload.size() - 1);
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  frame.insert(frame.end(), payload.begin(), payload.end());
  std::array<std::uint8_t, 24> nonce;
  primitives::random_bytes(nonce);
  base::Bytes out(nonce.begin(), nonce.end());
  const auto sealed = primitives::aead_seal(primitives::Aead::xchacha20_poly1305, key, nonce, frame).value();
  out.insert(out.end(), sealed.begin(), sealed.end());
  return out;
}

// An avatar pin: its key half filled with `key`, its slot half with `slot`.
inline std::array<std::uint8_t, 64> pin_of(std::uint8_t key, std::uint8_t slot) {
  std::array<std::uint8_t, 64> pin{};
  std::fill(pin.begin(), pin.begin() + 32, key);
  std::fill(pin.begin() + 32, pin.end(), slot);
  return pin;
}

// The unsigned avatar document holding the sealed frame in `pixels`.
inline base::Bytes avatar_document(base::ByteView av1, std::span<const std::uint8_t, 32> key) {
  qxd::QxdBuilder b;
  b.add_section_fields("image", {{"pixels", qxd::QxdType::v('e', seal_avatar(av1, key))}});
  return b.build().value();
}

}  // namespace qorvat::avatar::testing
