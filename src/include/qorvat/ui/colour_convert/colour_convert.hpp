#pragma once
// The one gamut matrix of the window's colours and the conversion of decoded
// pictures (8-bit RGB whose values are square roots of linear light) for the
// window: square, mix by the matrix, square root.

#include <array>
#include <cstdint>

#include "base/bytes.hpp"

namespace qorvat::ui {

// Rows give the output red, green and blue; columns multiply the first,
// second and third linear input. Each row sums to 1 within float precision.
inline constexpr std::array<std::array<float, 3>, 3> kGamutMatrix{{
    {1.1908464f, -0.23798439f, 0.047137987f},
    {-0.053325053f, 1.1525006f, -0.09917557f},
    {0.00035552098f, 0.011038954f, 0.9886055f},
}};

// The matrix applied to three linear values (double precision).
std::array<double, 3> apply_gamut(const std::array<double, 3>& linear) noexcept;

// One pixel: each channel (v / 255)² in f32, mixed by the matrix, √ × 255
// clamped to 0..255 and truncated; a negative sum gives 0.
std::array<std::uint8_t, 3> convert_rgb_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept;

// The converted copy of whole RGB triples (trailing bytes dropped), eight
// pixels a step, each as convert_rgb_pixel gives it.
base::Bytes convert_rgb_gamut(base::ByteView rgb);

}  // namespace qorvat::ui
