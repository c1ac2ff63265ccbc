#pragma once
// A canvas of its own for painting tests: a full-HD frame of empty pixels
// with its damage rectangle.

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

}  // namespace qorvat::testing
