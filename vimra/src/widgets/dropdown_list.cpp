// The open list of a dropdown: rows of option texts on a pill with a two-tone
// rim, below the field or above it when there is no room below.

#include <algorithm>

#include "vimra/host/widget.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/paint/squircle.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/dropdown.hpp"

namespace vimra::widgets {
namespace {

constexpr std::uint32_t kListFace = 0xFFF9F7F6u;

}  // namespace

// Paints front to back: dots and texts first, then the face inset by the rim, then the full-size
// rim shape behind them. The row ids are written to the mask along the way.
void Dropdown::paint_options(const paint::Canvas& canvas, text::TextRenderer& renderer, host::HitMask* mask) {
  host::require_mask_matches(mask, canvas);
  if (!open_) {
    // After close_list the flag is still up, so the first paint that follows drops the recorded
    // rectangle, and later ones do nothing.
    if (list_dirty) {
      last_list_rect.reset();
      list_dirty = false;
    }
    return;
  }
  if (!enabled) return;

  const float s = text_size;
  const float pad = 0.4f * s, row_height = 1.6f * s;
  // With a text size of 20 the pad is 8 and a row is 32 high, so five rows give 16 + 160 = 176.
  const float list_height = 2 * pad + static_cast<float>(rows_.size()) * row_height;
  const float left = centre_x - width / 2;
  const float ch = static_cast<float>(canvas.height());
  float top = centre_y + height / 2 + height / 16;
  // On a canvas 600 high, a field 32 high centred at 560 would put a list of 176 at 578, ending at
  // 754. It goes above instead, at 560 - 16 - 2 - 176 = 366. The lower bound of 0 keeps the first
  // rows visible when neither side has room.
  if (top + list_height > ch) top = paint::max_f32(centre_y - height / 2 - height / 16 - list_height, 0.0f);

  const std::int64_t w = paint::trunc_far(width), l = paint::trunc_far(list_height);
  // Both sizes must be positive from here on, because they are converted to unsigned below.
  if (w < 1 || l < 1) return;
  paint::count_paint();
  // The added one keeps a rim at small text sizes, where the product truncates to 0.
  const std::int64_t rim = paint::trunc_i64(rim_factor * s) + 1;

  text::TextStyle style;
  style.family = family;
  style.size = s;
  style.colour = kLabelColour;
  paint::Canvas target = canvas;
  // The hit columns leave out the rim on both sides, so a click on the rim does not choose a row.
  const std::int64_t hit_x0 = paint::trunc_i64(left + static_cast<float>(rim));
  const std::int64_t hit_x1 = paint::trunc_i64(
      paint::min_f32(left + width - static_cast<float>(rim), static_cast<float>(canvas.width())));
  for (const DropdownRow& row : rows_) {
    // The position follows the option index, not the order of the loop.
    const float row_top = top + pad + static_cast<float>(row.option) * row_height;
    const float row_centre = row_top + row_height / 2;
    if (row.option == selected_) {
      paint::fill_circle(canvas, kLabelColour, std::nullopt, left + 1.2f * pad, row_centre, 0.14f * s);
    }
    renderer.draw(target, options_[row.option], style, std::nullopt, left + 2.2f * pad, row_centre);
    if (mask != nullptr) {
      host::fill_hit_rect(*mask, hit_x0, paint::trunc_i64(row_top), hit_x1, paint::trunc_i64(row_top + row_height),
                          row.hit_id);
    }
  }

  const std::int64_t x = paint::trunc_far(left), y = paint::trunc_far(top);
  const auto uw = static_cast<std::size_t>(w), ul = static_cast<std::size_t>(l);
  // The face is painted only if something remains between the rims. The same test keeps the
  // unsigned subtraction of inset from wrapping.
  if (w - 2 * rim > 0 && l - 2 * rim > 0) {
    const float reach = paint::max_f32(row_height / 2 - static_cast<float>(rim), 1.0f);
    // Half the shorter inner side caps the corner radii. For a 200 by 176 list with 32 high rows
    // and a rim of 2, half is 86 and reach is 14, so the radii are 14 and 7.
    const float half = static_cast<float>(std::min((l - 2 * rim) / 2, (w - 2 * rim) / 2));
    const auto big = paint::trunc_size(paint::min_f32(half, reach));
    const auto small = paint::trunc_size(paint::min_f32(half, reach / 2));
    paint::fill_squircle(canvas.pixels(), canvas.width(), canvas.height(), x + rim, y + rim, x + w - rim, y + l - rim,
                         {big, small, big, small}, 3.0f, paint::SquircleColour::solid(kListFace));
    const auto inset = static_cast<std::size_t>(2 * rim);
    canvas.grow_damage(paint::clip_rect_span(canvas.bounds(), x + rim, y + rim, uw - inset, ul - inset));
  }
  const float side = paint::min_f32(list_height / 2, width / 2);
  // The outer corners use the row height without the rim taken off, so 32 gives radii of 16 and 8,
  // slightly larger than the face's.
  const auto rim_big = paint::trunc_size(paint::min_f32(side, row_height / 2));
  const auto rim_small = paint::trunc_size(paint::min_f32(side, row_height / 4));
  paint::fill_squircle(canvas.pixels(), canvas.width(), canvas.height(), x, y, x + w, y + l,
                       {rim_big, rim_small, rim_big, rim_small}, 3.0f,
                       paint::SquircleColour::backing_flipped().framed(x, y, uw, ul));
  canvas.grow_damage(paint::clip_rect_span(canvas.bounds(), x, y, uw, ul));

  // The rectangle is recorded for this paint, and the flag drops only now; the early returns for a
  // disabled or too small list leave it raised.
  last_list_rect = host::clamp_outward(left, top, left + width, top + list_height, canvas.width(), canvas.height());
  list_dirty = false;
}

}  // namespace vimra::widgets
