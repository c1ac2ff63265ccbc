#pragma once
// The finalize pass: canvas pixels (alpha plus complemented, premultiplied
// colour) turned into displayed pixels (alpha plus plain premultiplied colour)
// and placed into a surface's backing; and the two whole-buffer pixel moves of
// the host, the scroll blit and the window-move rotation.

#include <cstddef>
#include <cstdint>
#include <span>

#include "vimra/paint/pixel_rect.hpp"

namespace vimra::paint {

// One canvas pixel under coverage `m` as a displayed pixel. With skip_premult
// the colours are scaled by 256 instead of the coverage.
constexpr std::uint32_t finalize_pixel(std::uint32_t p, std::uint8_t m, bool skip_premult) noexcept {
  const std::uint32_t a = (std::uint32_t{m} * (p >> 24)) >> 8;
  const std::uint32_t k = skip_premult ? 256 : a;
  const std::uint32_t r = ((255 - ((p >> 16) & 0xFF)) * k) >> 8;
  const std::uint32_t g = ((255 - ((p >> 8) & 0xFF)) * k) >> 8;
  const std::uint32_t b = ((255 - (p & 0xFF)) * k) >> 8;
  return a << 24 | r << 16 | g << 8 | b;
}

// finalize_pixel over n pixels, eight at a time where the run allows.
void finalize_span(const std::uint32_t* src, const std::uint8_t* mask, std::uint32_t* out,
                   std::size_t n, bool skip_premult) noexcept;

// The debug modes and flags a composite obeys.
struct CompositeModes {
  bool hitmask = false;       // canvas shown opaque, colours as stored
  std::uint8_t show_alpha = 0;  // 1 coverage as grey, 2 opaque colours
  bool skip_premult = false;
  bool maximised = false;     // written pixels become opaque
  bool opaque_tint = false;   // partial spans get +16 blue
};

// A canvas to compose from: its pixels, coverage plane and size, and the part
// of it to place.
struct CompositeSource {
  std::span<const std::uint32_t> pixels;
  std::span<const std::uint8_t> mask;
  std::size_t width = 0;
  std::size_t height = 0;
  PixelRect rect;
};

// Places `source.rect` into the backing (width `backing_width`, display form)
// with the source's origin at (ox, oy), clipped to both. A full composite
// writes every pixel of the span; a partial one writes, per row, only the run
// between the first and last fully covered pixel, so the window's outline and
// the shadow blended into it keep their pixels. Sources or masks shorter than
// their size are broken invariants.
void composite(const CompositeSource& source, std::int32_t ox, std::int32_t oy,
               std::span<std::uint32_t> backing, std::size_t backing_width, bool full,
               const CompositeModes& modes);

// Moves the region [min_x, max_x) × [min_y, max_y) (clamped to the buffer) by dy
// rows, positive down; the uncovered band keeps its old pixels. Nothing moves
// when |dy| reaches the region's height. A buffer shorter than width × height
// is a broken invariant.
void scroll_pixels(std::span<std::uint32_t> buffer, std::size_t width, std::size_t height,
                   std::size_t min_x, std::size_t min_y, std::size_t max_x, std::size_t max_y,
                   std::int32_t dy);
// The same move over a plane of 16-bit cells (the hit mask's ids).
void scroll_pixels(std::span<std::uint16_t> buffer, std::size_t width, std::size_t height,
                   std::size_t min_x, std::size_t min_y, std::size_t max_x, std::size_t max_y,
                   std::int32_t dy);

// Rotates a width × height buffer by px columns (positive right) and py rows
// (positive down), each taken modulo the buffer's size: what leaves one edge
// enters at the other.
void rotate_pixels(std::span<std::uint32_t> buffer, std::size_t width, std::size_t height,
                   std::int64_t px, std::int64_t py);

}  // namespace vimra::paint
