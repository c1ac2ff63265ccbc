#pragma once
// A picked picture made into the avatar's 256 × 256 samples: its embedded ICC
// profile (or sRGB) into linear light of the working colour space, turned upright,
// the largest centred square cut out, resampled with Lanczos3, masked to a disc
// with a one-pixel soft edge and kept as square roots. Pure; the picker's worker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "farnu/icc.hpp"

namespace qorvat::attachments {

inline constexpr std::uint32_t kAvatarSide = 256;
// An avatar's display pixels: kAvatarSide² RGB bytes.
inline constexpr std::size_t kAvatarRgbBytes = std::size_t{kAvatarSide} * kAvatarSide * 3;

// One channel's tone curve, device value to linear: identity (a 'curv' without
// entries, read as gamma 1), gamma, table or an ICC parametric function.
using ToneCurve = farnu::IccCurve;
float tone_curve_value(const ToneCurve& curve, float x) noexcept;

// A matrix/TRC profile's way into the working space: the curves of rTRC, gTRC and
// bTRC (gamma 2.2 for a missing one) and the colorants of rXYZ, gXYZ, bXYZ
// (columns R, G, B), whose white D50 is adapted (Bradford) to the working white
// before kXyzToWorking.
struct IccToWorking {
  std::array<ToneCurve, 3> curves;
  std::array<farnu::Xyz, 3> colorants;
};
// Errors: "Failed to parse ICC profile: {}" ("ICCProfile data shotage" under the
// 128-byte header), "ICC profile missing rXYZ tag" (gXYZ, bXYZ), "Unsupported
// TRC type in ICC profile".
std::expected<IccToWorking, std::string> icc_to_working(base::ByteView profile);

// The largest centred square of a w × h picture: its side and top-left corner.
struct SquareCut {
  std::uint32_t side = 0, left = 0, top = 0;
};
SquareCut centre_square(std::uint32_t width, std::uint32_t height) noexcept;

// The disc's weight at column x, row y of the 256 × 256 result: 1 up to d² =
// 16,384 from (128, 128), 1 − (d² − 16,384) / 257 up to 16,641, else 0.
float avatar_disc_weight(std::uint32_t x, std::uint32_t y) noexcept;

// 256 × 256 × 3 samples (rows top to bottom, R G B), each √ of a linear working
// value, 0 outside the disc. Errors: those of icc_to_working, "Failed to decode
// image: {}", "Failed to create resizer: {}", "Failed to resize: {}".
std::expected<std::vector<float>, std::string> prepare_avatar_pixels(base::ByteView file);

}  // namespace qorvat::attachments
