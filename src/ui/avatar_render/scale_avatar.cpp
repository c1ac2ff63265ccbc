/*
 * Resizes a stored square RGB avatar to any side with a separable Mitchell filter. The source
 * pixels and weights for each output position are worked out once and, the picture being square,
 * serve both the horizontal and the vertical pass.
 */
#include "qorvat/ui/avatar_render/scale_avatar.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorvat::ui {
namespace {

// The cubic is 8/9 at 0, 1/18 at 1 and zero from 2 on. Between 1 and 2 it dips below zero, so sums
// can leave the byte range.
double mitchell(double x) {
  constexpr double b = 1.0 / 3.0, c = 1.0 / 3.0;
  x = std::abs(x);
  if (x < 1.0) return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
  if (x < 2.0) {
    return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6.0;
  }
  return 0.0;
}

// One output position's taps: the first source index and its normalised weights.
struct Taps {
  std::size_t first = 0;
  std::vector<double> weights;
};

std::vector<Taps> taps_for(std::size_t in, std::size_t out) {
  const double scale = static_cast<double>(in) / static_cast<double>(out);
  // Shrinking stretches the filter so that no source pixel is skipped. From 256 to 128 it reaches
  // 4 pixels each way: output 10 is centred at 21 and reads sources 17 to 24. Enlarging keeps the
  // plain reach of 2.
  const double widen = std::max(1.0, scale);
  const double support = 2.0 * widen;
  std::vector<Taps> all(out);
  for (std::size_t i = 0; i < out; ++i) {
    const double centre = (static_cast<double>(i) + 0.5) * scale;
    const auto lo = static_cast<std::ptrdiff_t>(std::max(0.0, std::floor(centre - support)));
    const auto hi = static_cast<std::ptrdiff_t>(std::min(static_cast<double>(in), std::ceil(centre + support)));
    Taps& t = all[i];
    t.first = static_cast<std::size_t>(lo);
    double sum = 0;
    for (std::ptrdiff_t j = lo; j < hi; ++j) {
      const double w = mitchell((static_cast<double>(j) + 0.5 - centre) / widen);
      t.weights.push_back(w);
      sum += w;
    }
    // Windows are cut off at the picture's edges, so their weights do not add up to 1 until
    // divided by the sum. Without this, borders would change brightness.
    if (sum != 0) {
      for (double& w : t.weights) w /= sum;
    }
  }
  return all;
}

// Clamping comes before the cast because overshoot would otherwise wrap around.
std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

base::Bytes scale_avatar(base::ByteView rgb, std::size_t side) {
  if (rgb.size() != kAvatarBytes || side == 0) return {};
  // Even at equal size the filter would blur, with weights 1/18, 8/9, 1/18, so the bytes are
  // copied.
  if (side == kAvatarSide) return base::Bytes(rgb.begin(), rgb.end());
  const std::vector<Taps> taps = taps_for(kAvatarSide, side);
  // Across first (256 rows of `side` pixels, kept unrounded), then down.
  std::vector<double> across(kAvatarSide * side * 3);
  for (std::size_t y = 0; y < kAvatarSide; ++y) {
    const std::uint8_t* row = rgb.data() + y * kAvatarSide * 3;
    for (std::size_t x = 0; x < side; ++x) {
      const Taps& t = taps[x];
      for (std::size_t k = 0; k < 3; ++k) {
        double v = 0;
        for (std::size_t j = 0; j < t.weights.size(); ++j) v += t.weights[j] * row[(t.first + j) * 3 + k];
        across[(y * side + x) * 3 + k] = v;
      }
    }
  }
  base::Bytes out(side * side * 3);
  for (std::size_t y = 0; y < side; ++y) {
    const Taps& t = taps[y];
    for (std::size_t x = 0; x < side * 3; ++x) {
      double v = 0;
      // x counts colour values, not pixels, so one step down is side * 3 entries.
      for (std::size_t j = 0; j < t.weights.size(); ++j) v += t.weights[j] * across[(t.first + j) * side * 3 + x];
      out[y * side * 3 + x] = to_byte(v);
    }
  }
  return out;
}

}  // namespace qorvat::ui
