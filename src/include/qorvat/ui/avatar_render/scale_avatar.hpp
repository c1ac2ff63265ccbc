#pragma once
// Stored avatars (256 × 256 RGB) resampled to the side a disc needs.

#include <cstddef>

#include "base/bytes.hpp"

namespace qorvat::ui {

inline constexpr std::size_t kAvatarSide = 256;
inline constexpr std::size_t kAvatarBytes = kAvatarSide * kAvatarSide * 3;

// A copy of `rgb` (exactly kAvatarBytes, else empty is returned) at side ×
// side (side ≥ 1, else empty), resampled with the Mitchell–Netravali cubic
// (B = C = 1/3, support 2, widened by the reduction when shrinking); the same
// side returns the picture unchanged.
base::Bytes scale_avatar(base::ByteView rgb, std::size_t side);

}  // namespace qorvat::ui
