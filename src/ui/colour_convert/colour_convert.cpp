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

std::array<std::uint8_t, 3> convert_rgb_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
  std::array<float, 3> sq{};
  const std::array<std::uint8_t, 3> in{r, g, b};
  for (std::size_t c = 0; c < 3; ++c) {
    const float v = static_cast<float>(in[c]) / 255.0f;
    sq[c] = v * v;
  }
  std::array<std::uint8_t, 3> out{};
  for (std::size_t row = 0; row < 3; ++row) {
    const float s = kGamutMatrix[row][0] * sq[0] + kGamutMatrix[row][1] * sq[1] + kGamutMatrix[row][2] * sq[2];
    const float v = s > 0.0f ? std::sqrt(s) * 255.0f : 0.0f;
    out[row] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
  }
  return out;
}

namespace {

constexpr std::size_t kLanes = 8;

// Eight pixels at once, each lane the same operations in the same order as
// convert_rgb_pixel, so the results are the same bytes.
void convert_block(const std::uint8_t* in, std::uint8_t* out) noexcept {
  std::array<std::array<float, kLanes>, 3> sq{};
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t l = 0; l < kLanes; ++l) {
      const float v = static_cast<float>(in[l * 3 + c]) / 255.0f;
      sq[c][l] = v * v;
    }
  }
  for (std::size_t row = 0; row < 3; ++row) {
    const auto& m = kGamutMatrix[row];
    std::array<float, kLanes> v{};
    for (std::size_t l = 0; l < kLanes; ++l) {
      const float s = m[0] * sq[0][l] + m[1] * sq[1][l] + m[2] * sq[2][l];
      v[l] = s > 0.0f ? std::sqrt(s) * 255.0f : 0.0f;
    }
    for (std::size_t l = 0; l < kLanes; ++l) out[l * 3 + row] = static_cast<std::uint8_t>(std::clamp(v[l], 0.0f, 255.0f));
  }
}

}  // namespace

base::Bytes convert_rgb_gamut(base::ByteView rgb) {
  base::Bytes out(rgb.size() / 3 * 3);
  std::size_t i = 0;
  for (; i + kLanes * 3 <= out.size(); i += kLanes * 3) convert_block(rgb.data() + i, out.data() + i);
  for (; i < out.size(); i += 3) {
    const auto px = convert_rgb_pixel(rgb[i], rgb[i + 1], rgb[i + 2]);
    std::copy(px.begin(), px.end(), out.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return out;
}

}  // namespace qorvat::ui
