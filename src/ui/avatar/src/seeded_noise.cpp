/*
 * Draws a seed-determined picture: six factors are drawn from the seed, two for each colour
 * channel, and give that channel's sine wave its direction and frequency. Brightness falls off
 * towards the rim like a lit ball.
 */
#include "qorvat/ui/avatar/seeded_noise.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qorvat::ui {
namespace {

// Six SplitMix64 draws mapped to [-1, 1) and cubed.
std::array<double, 6> wave_factors(std::uint64_t seed) {
  std::array<double, 6> out{};
  for (std::uint64_t k = 1; k <= out.size(); ++k) {
    // Steps straight to the k-th generator state; the unsigned sum and products wrap by design.
    std::uint64_t z = seed + k * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    // 53 bits fit a double exactly, so u stays below 1.
    const double u = static_cast<double>(z >> 11) * 0x1.0p-53;
    const double r = 2.0 * u - 1.0;
    // Cubing keeps the sign but favours small factors, hence slow waves: 0.5 becomes 0.125.
    out[k - 1] = r * r * r;
  }
  return out;
}

std::uint8_t channel(double phase, double shade) {
  const double v = std::clamp((std::sin(phase) + 1.0) * 0.5 * shade * 255.0, 0.0, 255.0);
  return static_cast<std::uint8_t>(v);
}

}  // namespace

base::Bytes seeded_noise_image(std::uint64_t seed, std::size_t n) {
  base::Bytes out(n * n * 3, 0);
  if (n == 0) return out;
  const auto c = wave_factors(seed);
  // For n = 1, n - 1 would make the divisions below 0 / 0.
  const double h = n > 1 ? static_cast<double>(n - 1) : 1.0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double y = 2.0 * static_cast<double>(i) / h - 1.0;
    // The offset advances in the loop header, so skipped pixels count too.
    for (std::size_t j = 0; j < n; ++j, at += 3) {
      const double x = 2.0 * static_cast<double>(j) / h - 1.0;
      const double disc = 1.0 - x * x - y * y;
      if (disc <= 0) continue;  // black outside the disc
      // The height of a unit sphere over (x, y): 1 in the middle, 0 at the rim.
      const double shade = std::sqrt(disc);
      const double a = 4.0 * std::numbers::pi * x;
      const double b = 4.0 * std::numbers::pi * y;
      out[at] = channel(c[0] * a + c[1] * b, shade);
      out[at + 1] = channel(c[2] * a + c[3] * b, shade);
      out[at + 2] = channel(c[4] * a + c[5] * b, shade);
    }
  }
  return out;
}

std::uint64_t noise_seed(std::span<const std::uint8_t, 32> value) noexcept {
  std::uint64_t seed = 0;
  // Widening comes before the shift, since an int could not hold shifts of 32 and more.
  for (std::size_t i = 0; i < 8; ++i) seed |= static_cast<std::uint64_t>(value[i]) << (8 * i);
  return seed;
}

}  // namespace qorvat::ui
