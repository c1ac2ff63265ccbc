/*
 * Paints a button straight from a plain description, with no sprite or state kept between calls.
 * The label is measured first, because its width settles both the text size and the painted
 * rectangle. Then come the hit ids, the label, the face and the backing, from front to back. The
 * ids have to precede the drawing, since they are withheld from pixels that are already opaque.
 */
#include <algorithm>

#include "vimra/paint/colour.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/squircle.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/button.hpp"

namespace vimra::widgets {
namespace {

std::uint32_t immediate_face(const ImmediateButton& b) {
  // Pressed wins over hovered, and a disabled button shows its resting face whatever the other
  // flags say. A custom button brings its own pressed colour, but its hover colour is derived from
  // the resting one.
  if (b.pressed && b.enabled) return b.custom_present ? b.pressed_colour : kPressedFace;
  if (b.hovered && b.enabled) return b.custom_present ? paint::lighten_face(b.custom_colour) : kHoveredFace;
  return b.custom_present ? b.custom_colour : kRestingFace;
}

}  // namespace

void paint_immediate_button(const paint::Canvas& canvas, text::TextRenderer& renderer, host::HitMask* mask,
                            const ImmediateButton& b) {
  // Written as negated comparisons so that a NaN size is rejected too.
  if (!(b.width > 0) || !(b.height > 0)) return;
  host::require_mask_matches(mask, canvas);
  paint::count_paint();
  const std::uint32_t face = immediate_face(b);

  // The label's size: half the height, shrunk to fit 0.96 of the width.
  const std::uint32_t ink = b.enabled ? kLabelColour : kDisabledLabel;
  float z = b.height / 2;
  text::TextStyle style;
  style.family = b.family;
  style.colour = ink;
  style.size = z;
  float label_width = renderer.measure(b.label, style);
  float needed = 1.6f * z + label_width;
  if (needed > 0.96f * b.width) {
    // For a width of 100, a height of 40 and a label measuring 88, z is 20 and needed is 32 + 88 =
    // 120. That exceeds 96, so z becomes 96 * 20 / 120 = 16.
    z = paint::min_f32(0.96f * b.width * z / needed, z);
    style.size = z;
    // Measured again because text width need not scale exactly with size; needed may still exceed
    // the button's width afterwards.
    label_width = renderer.measure(b.label, style);
    needed = 1.6f * z + label_width;
  }

  // The painted rectangle grows symmetrically when the label still needs more.
  const float centre = b.left + b.width / 2;
  // If 108 is needed in a width of 100, the left edge moves out by 4 and the right edge by the
  // same amount.
  const float left = needed > b.width ? centre - needed / 2 : b.left;
  const std::int64_t x = paint::trunc_far(left), y = paint::trunc_far(b.top);
  const std::int64_t w = paint::trunc_far(paint::max_f32(needed, b.width));
  const std::int64_t h = paint::trunc_far(b.height);
  // The clamp keeps a negative value from becoming a huge unsigned size.
  const std::size_t uw = static_cast<std::size_t>(std::max<std::int64_t>(w, 0));
  const std::size_t uh = static_cast<std::size_t>(std::max<std::int64_t>(h, 0));

  // The id first, over the pixels not yet opaque: opaque ones belong to something in front.
  if (mask != nullptr) {
    const paint::PixelRect r = paint::clip_rect_span(canvas.bounds(), x, y, uw, uh);
    // An empty span gives n = 0, which ends the loop before any pixel address is taken.
    const std::size_t n = r.max_x > r.min_x ? r.max_x - r.min_x : 0;
    for (std::size_t row = r.min_y; row < r.max_y && n > 0; ++row) {
      // A select rather than a branch, so the row is written a vector at a time.
      const std::uint32_t* px = &canvas.at(r.min_x, row);
      host::HitId* ids = &mask->at(r.min_x, row);
      for (std::size_t i = 0; i < n; ++i) ids[i] = paint::is_opaque(px[i]) ? ids[i] : b.id;
    }
  }

  paint::Canvas target = canvas;
  renderer.draw(target, b.label, style, std::nullopt, centre - label_width / 2, b.top + z);

  // The rim is at least one pixel and grows with the text: z 16 gives 1, z 64 gives 3.
  const std::int64_t m = paint::trunc_i64(z / 32) + 1;
  const std::int64_t c = h / 2;
  // At least one pixel must remain inside the rim, which also keeps the unsigned sizes passed to
  // grow_damage from wrapping.
  if (w - 2 * m >= 1 && h - 2 * m >= 1) {
    const std::int64_t half = std::min((w - 2 * m) / 2, (h - 2 * m) / 2);
    // For a 100 by 40 button with a margin of 1, c is 20 and both reach and half are 19, so the
    // radii are 19 and, truncated from 9.5, 9.
    const float reach = static_cast<float>(std::max<std::int64_t>(c - m, 1));
    const auto big = paint::trunc_size(paint::min_f32(static_cast<float>(half), reach));
    const auto small = paint::trunc_size(paint::min_f32(static_cast<float>(half), reach / 2));
    paint::fill_squircle(canvas.pixels(), canvas.width(), canvas.height(), x + m, y + m, x + w - m, y + h - m,
                         {big, small, big, small}, 1.75f, paint::SquircleColour::solid(face));
    canvas.grow_damage(paint::clip_rect_span(canvas.bounds(), x + m, y + m, uw - 2 * static_cast<std::size_t>(m),
                                             uh - 2 * static_cast<std::size_t>(m)));
  }
  // The outer shape repeats the calculation without the margin: the same button gets radii of 20
  // and 10.
  const std::int64_t side = std::min(w / 2, h / 2);
  const auto rim_big = static_cast<std::size_t>(std::min(side, c));
  const auto rim_small = paint::trunc_size(std::min(static_cast<float>(side), static_cast<float>(c) / 2));
  // The backing spans the whole rectangle behind the face, so what shows of it is the rim of m
  // pixels. When the face was skipped as too small, this is the only shape painted.
  paint::fill_squircle(canvas.pixels(), canvas.width(), canvas.height(), x, y, x + w, y + h,
                       {rim_big, rim_small, rim_big, rim_small}, 1.75f,
                       paint::SquircleColour::backing().framed(x, y, uw, uh));
  canvas.grow_damage(paint::clip_rect_span(canvas.bounds(), x, y, uw, uh));
}

}  // namespace vimra::widgets
