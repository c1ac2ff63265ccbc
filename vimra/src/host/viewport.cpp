/*
 * Derives the measurements of a window from its size and zoom, then uses them to size the layout
 * unit and the resize border. The border width in turn decides which edge or corner a pointer
 * position falls on, and that zone picks a cursor code.
 */
#include "vimra/host/viewport.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vimra::host {

Viewport Viewport::of(std::uint32_t width, std::uint32_t height, float zoom) noexcept {
  Viewport v;
  // A zero side becomes 1, so w + h below is never zero as a divisor.
  v.width = std::max<std::uint32_t>(width, 1);
  v.height = std::max<std::uint32_t>(height, 1);
  const float w = static_cast<float>(v.width);
  const float h = static_cast<float>(v.height);
  // Harmonic mean of the sides, 2wh / (w + h): 1920 by 1080 gives 1382.4.
  v.harmonic = h * (w * 2.0f) / (w + h);
  v.sum = w + h;
  v.sum_of_squares = w * w + h * h;
  v.zoom = zoom;
  v.centre_x = w * 0.5f;
  v.centre_y = h * 0.5f;
  return v;
}

float layout_unit_px(float harmonic, float zoom) noexcept {
  return 2.0f * std::ceil(harmonic * zoom / 32.0f);
}

float border_width(const Viewport& viewport) noexcept {
  // A quarter of layout_unit_px for the same inputs: 1382.4 at zoom 1 gives ceil(43.2) = 44, so 22
  // here and 88 there.
  return std::ceil(viewport.harmonic * viewport.zoom / 32.0f) / 2.0f;
}

ResizeZone resize_edge_at(const Viewport& viewport, float x, float y) noexcept {
  const float b = border_width(viewport);
  const float w = static_cast<float>(viewport.width);
  const float h = static_cast<float>(viewport.height);
  if (y < b) {
    if (x < b) return ResizeZone::top_left;
    if (x > w - b) return ResizeZone::top_right;
    return ResizeZone::top;
  }
  if (y > h - b) {
    if (x < b) return ResizeZone::bottom_left;
    if (x > w - b) return ResizeZone::bottom_right;
    return ResizeZone::bottom;
  }
  if (x < b) return ResizeZone::left;
  if (x > w - b) return ResizeZone::right;
  return ResizeZone::none;
}

float wheel_zoom_factor(float d) noexcept {
  // Both branches give 1 at d = 0; d = 1 gives about 1.032 and d = -1 about 0.970.
  return d < 0 ? std::pow(1.03125f, d) : std::pow(0.96875f, -d);
}

CursorCode zone_cursor(ResizeZone zone) noexcept {
  static constexpr CursorCode kTable[] = {0, 3, 3, 4, 4, 5, 6, 6, 5};
  const auto i = static_cast<std::uint8_t>(zone);
  return i < std::size(kTable) ? kTable[i] : kCursorArrow;
}

}  // namespace vimra::host
