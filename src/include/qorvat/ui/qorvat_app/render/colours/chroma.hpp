#pragma once
// The colour pipeline the derived colours share: three band levels to a
// chromaticity, quantised, squared to linear light and mixed by the gamut
// matrix; and the table that encodes linear light on a 0..4095 scale back to
// 8 bits.

#include <array>
#include <cstdint>

namespace qorvat::ui {

// Each level raised to at least 1e−12 and divided by the cube root of their
// product, then by the largest quotient; each nearest(q · 255) in 0..255 is
// squared on 0..1 and the three go through the gamut matrix (outputs not
// clamped). A NaN level counts as 1e−12.
std::array<double, 3> chroma_step(double x1, double x2, double x3) noexcept;

// The 8-bit encoding of a linear value v in 0..1: nearest(√v · 255), values
// outside 0..1 clamped first.
std::uint8_t encode_linear(double v) noexcept;

// Entry i is nearest(√(i / 4095) · 255); built once on first use.
const std::array<std::uint32_t, 4096>& encoding_table();

// The opaque painter colour (alpha 255, each channel stored as 255 minus it)
// of displayed 8-bit channels.
constexpr std::uint32_t opaque_painter_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
  return 0xFF000000u | std::uint32_t{static_cast<std::uint8_t>(255 - r)} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(255 - g)} << 8 | static_cast<std::uint8_t>(255 - b);
}

}  // namespace qorvat::ui
