/*
 * Supplies the shared colour arithmetic: chroma_step turns three band levels into a
 * gamut-converted linear colour, while encode_linear and encoding_table take linear values to
 * 0..255 along a square-root curve.
 */
#include "qorvat/ui/qorvat_app/render/colours/chroma.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/ui/colour_convert/colour_convert.hpp"

namespace qorvat::ui {

std::array<double, 3> chroma_step(double x1, double x2, double x3) noexcept {
  constexpr double kTiny = 1e-12;
  std::array<double, 3> x{x1, x2, x3};
  // Zero, negative and NaN levels become a tiny positive value, which keeps the divisor u above
  // zero.
  for (double& v : x) v = v > kTiny ? v : kTiny;
  const double u = std::cbrt(x[0] * x[1] * x[2]);
  for (double& v : x) v /= u;
  const double m = std::max({x[0], x[1], x[2], kTiny});
  std::array<double, 3> linear{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Only ratios matter, so (4, 1, 1) and (8, 2, 2) give the same colour. Squaring is the inverse
    // of encode_linear's square root.
    const double q = std::clamp(std::round(x[i] / m * 255.0), 0.0, 255.0) / 255.0;
    linear[i] = q * q;
  }
  return apply_gamut(linear);
}

std::uint8_t encode_linear(double v) noexcept {
  const double c = v > 0.0 ? std::min(v, 1.0) : 0.0;
  return static_cast<std::uint8_t>(std::round(std::sqrt(c) * 255.0));
}

const std::array<std::uint32_t, 4096>& encoding_table() {
  static const std::array<std::uint32_t, 4096> table = [] {
    std::array<std::uint32_t, 4096> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      t[i] = static_cast<std::uint32_t>(std::round(std::sqrt(static_cast<double>(i) / 4095.0) * 255.0));
    }
    return t;
  }();
  return table;
}

}  // namespace qorvat::ui
