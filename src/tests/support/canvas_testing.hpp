#pragma once
// Canvases of their own for painting tests: a full-HD frame of empty pixels
// with its damage rectangle, and a small one of any size and fill; the
// luminance and contrast of pixels as the screen shows them.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vimra/paint/canvas.hpp"

namespace qorvat::testing {

struct TestCanvas {
  static constexpr std::size_t kWidth = 1920, kHeight = 1080;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0);
  vimra::paint::PixelRect damage;
  vimra::paint::Canvas canvas{pixels, damage, kWidth, kHeight};
  std::uint32_t& at(std::size_t x, std::size_t y) { return pixels[y * kWidth + x]; }
};

struct SizedCanvas {
  SizedCanvas(std::size_t w, std::size_t h, std::uint32_t fill = 0) : width(w), height(h), pixels(w * h, fill) {}
  SizedCanvas(const SizedCanvas&) = delete;
  SizedCanvas& operator=(const SizedCanvas&) = delete;
  std::uint32_t at(std::size_t x, std::size_t y) const { return pixels[y * width + x]; }

  std::size_t width, height;
  std::vector<std::uint32_t> pixels;
  vimra::paint::PixelRect damage{};
  vimra::paint::Canvas canvas{pixels, damage, width, height};
};

// The relative luminance (0 to 1) of a canvas pixel as the screen shows it:
// each channel complemented.
inline double shown_luminance(std::uint32_t canvas) {
  const auto linear = [&](int shift) {
    const double c = (255.0 - static_cast<double>((canvas >> shift) & 0xFFu)) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(16) + 0.7152 * linear(8) + 0.0722 * linear(0);
}

// The contrast ratio (1 to 21) of two relative luminances.
inline double luminance_contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

}  // namespace qorvat::testing
