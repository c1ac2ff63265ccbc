#pragma once
// Compositing one glyph image under a canvas's pixels.

#include <cstddef>
#include <cstdint>
#include <span>

#include "vimra/paint/alpha_mask.hpp"
#include "vimra/text/rasteriser.hpp"

namespace vimra::text {

// Bounds a glyph is painted within; inside the canvas.
struct ClipBounds {
  std::int64_t min_x, min_y, max_x, max_y;
};

// Composites the part of `image` inside `clip`, its top-left pixel at (col0, row0), under
// the pixels of a canvas `width` pixels wide: coverage s (the mask byte, or a colour
// pixel's alpha) times the colour's alpha and the mask byte gives the source alpha
// floor(s·A·m / 65025); a colour image's own colour is complemented into canvas form.
void composite_glyph_image(const GlyphImage& image, std::int64_t col0, std::int64_t row0,
                           const ClipBounds& clip, std::span<std::uint32_t> pixels,
                           std::size_t width, std::uint32_t colour,
                           const paint::AlphaMask* mask);

}  // namespace vimra::text
