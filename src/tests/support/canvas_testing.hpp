#pragma once
// Canvases of their own for painting tests: a full-HD frame of empty pixels
// with its damage rectangle, and a small one of any size and fill.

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

}  // namespace qorvat::testing
