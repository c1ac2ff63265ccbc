#pragma once
// The painter's formulas written out plainly for the tests, one channel at a
// time, independent of the code under test.

#include <cstdint>
#include <vector>

#include "vimra/paint/canvas.hpp"

namespace vimra::paint::testing {

// The under operator: w = ((256 - Da) × Sa) >> 8, Dc += (Sc × w) >> 8, Da += w.
inline std::uint32_t under_reference(std::uint32_t d, std::uint32_t sa, std::uint32_t colour) {
  const std::uint32_t da = d >> 24;
  if (da == 255) return d;
  const std::uint32_t w = ((256 - da) * sa) >> 8;
  std::uint32_t out = (da + w) << 24;
  for (int shift : {16, 8, 0}) {
    const std::uint32_t dc = (d >> shift) & 0xFF;
    const std::uint32_t sc = (colour >> shift) & 0xFF;
    out |= (dc + ((sc * w) >> 8)) << shift;
  }
  return out;
}

// A premultiplied pixel s (a sprite's) under canvas pixel d: k = 256 − Da, each
// of the four bytes D + ((S × k) >> 8); an opaque d stays.
inline std::uint32_t premul_under_reference(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t da = d >> 24;
  if (da == 255) return d;
  std::uint32_t out = 0;
  for (int shift : {24, 16, 8, 0}) {
    out |= (((d >> shift) & 0xFF) + ((((s >> shift) & 0xFF) * (256 - da)) >> 8)) << shift;
  }
  return out;
}

// A valid canvas pixel of alpha `a` (every channel at most a), varied by `seed`.
inline std::uint32_t pixel_of_alpha(std::uint32_t a, std::uint32_t seed) {
  seed = seed * 2654435761u + 12345u;
  const std::uint32_t r = a * ((seed >> 8) % 7) / 6;
  const std::uint32_t g = a * ((seed >> 12) % 5) / 4;
  const std::uint32_t b = a == 0 ? 0 : (seed >> 16) % (a + 1);
  return a << 24 | r << 16 | g << 8 | b;
}

// A canvas of its own: pixels, damage and the view over them.
struct TestCanvas {
  TestCanvas(std::size_t w, std::size_t h, std::uint32_t fill = 0)
      : pixels(w * h, fill), view(pixels, damage, w, h) {}
  TestCanvas(const TestCanvas&) = delete;
  TestCanvas& operator=(const TestCanvas&) = delete;
  std::uint32_t at(std::size_t x, std::size_t y) const { return pixels[y * view.width() + x]; }
  std::uint32_t alpha(std::size_t x, std::size_t y) const { return at(x, y) >> 24; }
  // Sum of alpha / 255 over the canvas: the covered area in pixels.
  double coverage() const {
    double sum = 0;
    for (std::uint32_t p : pixels) sum += (p >> 24) / 255.0;
    return sum;
  }

  std::vector<std::uint32_t> pixels;
  PixelRect damage{};
  Canvas view;
};

}  // namespace vimra::paint::testing
