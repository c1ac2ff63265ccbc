#pragma once
// The logo: the product wordmark drawn dark with a light halo and light
// streaks along the upper-left rims of its strokes, so that it reads on any
// background; and the glow spreads its halo is made with.

#include <cstddef>
#include <cstdint>
#include <span>

#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

// Spreads coverage down and then up every column of a width × height buffer:
// walking from the second row, c = max(v, (c + v) / 2) with c starting at the
// first row's value, each row storing c; then the same upward from the
// second-to-last row. Nothing happens below 2 rows or at width 0.
void glow_spread_vertical(std::span<std::uint8_t> bytes, std::size_t width, std::size_t height);

// Spreads coverage along the bytes taken as one run (across row ends), forward
// then backward: c = max(v, (k·c + v) / n) with c starting at the first byte.
void glow_spread_horizontal(std::span<std::uint8_t> bytes, std::uint32_t k, std::uint32_t n);

// The box of a logo: columns [x0, x1), `height` rows from `top`, drawn only on
// canvas rows in [clip_top, clip_bottom).
struct LogoBox {
  std::int64_t x0 = 0, x1 = 0;
  std::int64_t top = 0;
  std::int64_t height = 0;
  std::int64_t clip_top = 0, clip_bottom = 0;
};

// Paints the wordmark centred in the box under the canvas: black letters, then
// the white streaks and the white halo, each only where a pixel is not yet
// opaque. A box below 2 rows draws nothing.
void draw_logo(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, const LogoBox& box);

}  // namespace qorvat::ui
