#include "qorvat/ui/colour_convert/colour_convert.hpp"

#include <algorithm>
#include <cmath>

namespace qorvat::ui {

std::array<double, 3> apply_gamut(const std::array<double, 3>& linear) noexcept {
  std::array<double, 3> out{};
  for (std::size_t row = 0; row < 3; ++row) {
    double s = 0;
    for (std::size_t col = 0; col < 3; ++col) s += static_cast<double>(kGamutMatrix[row][col]) * linear[col];
    out[row] = s;
  }
  return out;
}

base::Bytes convert_rgb_gamut(base::ByteView rgb) {
  base::Bytes out(rgb.size() / 3 * 3);
  for (std::size_t i = 0; i < out.size(); i += 3) {
    std::array<float, 3> sq{};
    for (std::size_t c = 0; c < 3; ++c) {
      const float v = static_cast<float>(rgb[i + c]) / 255.0f;
      sq[c] = v * v;
    }
    for (std::size_t row = 0; row < 3; ++row) {
      const float s = kGamutMatrix[row][0] * sq[0] + kGamutMatrix[row][1] * sq[1] + kGamutMatrix[row][2] * sq[2];
      const float v = s > 0.0f ? std::sqrt(s) * 255.0f : 0.0f;
      out[i + row] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
  }
  return out;
}

}  // namespace qorvat::ui
