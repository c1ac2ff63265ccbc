#pragma once
// Rectangle fills and coverage columns, composited under the canvas.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vimra/paint/alpha_mask.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/par/function_ref.hpp"

namespace vimra::paint {

// Fills (x, y, w, h) under the canvas with `colour` (its own alpha); a zero
// width or height paints one pixel wide or high. The damage grows by the clipped
// rectangle even when no pixel changes. With a mask (same size as the canvas;
// any other size ends the process) each pixel's alpha is scaled by its mask
// byte: 255 keeps it, 0 skips the pixel.
void fill_rect_under(const Canvas& canvas, std::int64_t x, std::int64_t y, std::size_t w,
                     std::size_t h, std::uint32_t colour, const std::optional<PixelRect>& clip,
                     const AlphaMask* mask = nullptr);

// Vertical columns one pixel wide, column i at x = trunc(i + x0) in colour_of(i),
// from values[i * per_column ...]: a leading run of values >= 0.999 is painted
// solid from base_y (upward: ending at base_y), then each further value paints
// one pixel of alpha trunc(v × 255) until a value <= 0.004. Rows outside
// [min_y, max_y) are skipped (a NaN bound is ignored). Paints nothing when
// `values` holds fewer than columns × per_column values.
void fill_columns_under(const Canvas& canvas, std::span<const float> values, std::size_t columns,
                        std::size_t per_column, bool upward, float x0, float base_y, float min_y,
                        float max_y, par::FunctionRef<std::uint32_t(std::size_t)> colour_of,
                        const std::optional<PixelRect>& clip);

}  // namespace vimra::paint
