#pragma once
// The window's drop shadow, painted into a surface's backing (display form)
// around the window image the composite has just placed there. Light comes
// from the upper left: diagonal rays start on the window's outline as painted
// and add a black veil that decays with every pixel, at full strength down and
// right of the right and bottom sides, at half strength up and left of the left
// and top sides. The order of the rays is part of the result where they cross.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vimra::paint {

// Where the window lies in the backing, in backing pixels.
struct ShadowWindow {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The decay per pixel, out of 256, for a canvas of this harmonic size and zoom:
// 96 to 254, longer for large windows and zooms.
std::uint32_t shadow_decay(float harmonic, float zoom) noexcept;

// A pixel with a veil of strength s (1 to 128) under it: a transparent pixel
// becomes black of alpha s, others gain alpha and keep their colour.
constexpr std::uint32_t shadow_under(std::uint32_t p, std::uint32_t s) noexcept {
  const std::uint32_t a = p >> 24;
  if (a == 0) return s << 24;
  const std::uint32_t na = a + (((256 - a) * s) >> 8);
  return (na > 255 ? 255u : na) << 24 | (p & 0xFFFFFFu);
}

// Draws the shadow of the window rectangle into the backing of width `width`.
// Nothing is drawn when no painted pixel lies on the top-right corner's
// diagonal. A focused window's shadow starts at 128, an unfocused one's at 64.
void draw_window_shadow(std::span<std::uint32_t> backing, std::size_t width, ShadowWindow window,
                        float harmonic, float zoom, bool focused);

}  // namespace vimra::paint
