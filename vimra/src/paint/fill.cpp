/*
 * Paints rectangles and columns of coverage values beneath what the canvas already holds, clipping
 * the work and growing the damage rectangle to match. Columns paint their leading solid run
 * through the rectangle fill and the remaining cells one pixel at a time.
 */
#include "vimra/paint/fill.hpp"

#include <algorithm>

#include "vimra/paint/colour.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/span.hpp"

namespace vimra::paint {

void fill_rect_under(const Canvas& canvas, std::int64_t x, std::int64_t y, std::size_t w,
                     std::size_t h, std::uint32_t colour, const std::optional<PixelRect>& clip,
                     const AlphaMask* mask) {
  // A zero width or height still paints one pixel, so thin shapes don't vanish.
  w = std::max<std::size_t>(w, 1);
  h = std::max<std::size_t>(h, 1);
  const PixelRect area = canvas.clip(clip);
  require_mask_fits(mask, canvas.width(), canvas.height());
  const PixelRect r = clip_rect_span(area, x, y, w, h);
  canvas.grow_damage(r);
  if (r.empty()) return;
  const std::uint32_t sa = colour >> 24;
  for (std::size_t row = r.min_y; row < r.max_y; ++row) {
    std::span<std::uint32_t> run = canvas.row(row).subspan(r.min_x, r.width());
    if (mask) {
      // The mask is addressed in canvas coordinates, which is why its dimensions must equal the
      // canvas's and not the rectangle's.
      mask_span_under(run, mask->pixels().data() + row * canvas.width() + r.min_x, sa, colour);
    } else {
      fill_span_under(run, sa, colour);
    }
  }
}

void fill_columns_under(const Canvas& canvas, std::span<const float> values, std::size_t columns,
                        std::size_t per_column, bool upward, float x0, float base_y, float min_y,
                        float max_y, par::FunctionRef<std::uint32_t(std::size_t)> colour_of,
                        const std::optional<PixelRect>& clip) {
  if (columns == 0 || !holds_area(values.size(), columns, per_column)) return;
  const PixelRect area = canvas.clip(clip);
  for (std::size_t i = 0; i < columns; ++i) {
    const std::uint32_t colour = colour_of(i);
    const std::int64_t x = trunc_i64(static_cast<float>(i) + x0);
    const std::span<const float> column = values.subspan(i * per_column, per_column);

    // Counts the nearly full cells nearest the base, so that they can be painted as one rectangle.
    std::size_t solid = 0;
    while (solid < per_column && column[solid] >= 0.999f) ++solid;
    if (solid > 0) {
      const float run = static_cast<float>(solid);
      // Upward runs end at base_y: with a base of 100 and 3 solid cells, rows 97 to 99 are filled.
      const float top = upward ? base_y - run : base_y;
      const float y0 = max_f32(top, min_y);
      const float y1 = min_f32(top + run, max_y);
      // This test also keeps an empty run away from fill_rect_under, which would widen a zero
      // height to 1.
      if (y1 > y0) {
        fill_rect_under(canvas, x, trunc_i64(y0), 1, trunc_size(y1 - y0), colour, clip);
      }
    }
    for (std::size_t k = solid; k < per_column; ++k) {
      const float v = column[k];
      // The first nearly empty cell ends the column, so values after a gap aren't painted.
      if (v <= 0.004f) break;
      // Going up, cell 0 sits just above base_y; going down, it sits on base_y itself.
      const float y = upward ? base_y - static_cast<float>(k) - 1.0f : base_y + static_cast<float>(k);
      if (y < min_y || y >= max_y) continue;
      const PixelRect r = clip_rect_span(area, x, trunc_i64(y), 1, 1);
      canvas.grow_damage(r);
      if (r.empty()) continue;
      std::uint32_t& d = canvas.at(r.min_x, r.min_y);
      d = under(d, trunc_u8(v * 255.0f), colour);
    }
  }
}

}  // namespace vimra::paint
