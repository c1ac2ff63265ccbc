#pragma once
// One RGB picture as one AV1 still frame (rav1e), through the program's own
// RGB-to-YUV rule, which only decode_avatar undoes:
//   Y = (R + 2G + B) / 4 per pixel;
//   U = (B̄ - Ȳ) / 2 + 1/2 and V = (R̄ - Ȳ) / 2 + 1/2 per 2 × 2 block, from the
//   block's mean R̄, Ḡ, B̄ and Ȳ = (R̄ + 2Ḡ + B̄) / 4;
// each times 255, clamped to [0, 255] and truncated, 8-bit 4:2:0.
// Stateless: every call makes and drops its own encoder, on the caller's thread.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::avatar {

// The quantizers of the program's two kinds of still.
inline constexpr std::uint8_t kAvatarQuantizer = 32;
inline constexpr std::uint8_t kPreviewQuantizer = 40;

// The encoder's accepted side lengths.
inline constexpr std::uint32_t kAv1MinSide = 16;
inline constexpr std::uint32_t kAv1MaxSide = 65'535;

// The Y, U and V planes of the rule above, without padding (U and V are
// width/2 × height/2). Width and height must be even and `rgb` hold width × height
// × 3 samples.
struct Yuv420 {
  base::Bytes y, u, v;
};
Yuv420 rgb_to_yuv420(std::span<const float> rgb, std::uint32_t width, std::uint32_t height);

// `rgb`: at least width × height × 3 samples, R, G, B per pixel, rows top to
// bottom, nominally in [0, 1]; `quantizer` on the encoder's 0-255 scale (lower is
// finer). A bare AV1 bitstream of one key frame, or one of these texts:
// "encode_av1_wh: bad geometry {w}×{h} for {n} samples" (an odd side, too few
// samples), "encoder context creation failed: {why}", "Failed to send frame: {}",
// "Encoding error: {}", "AV1 encoder produced no output".
std::expected<base::Bytes, std::string> encode_av1_wh(std::span<const float> rgb, std::uint32_t width,
                                                     std::uint32_t height, std::uint8_t quantizer);

}  // namespace qorvat::avatar
