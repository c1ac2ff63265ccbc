// The single-line text box's painting and its damage rectangle.

#include <algorithm>
#include <cmath>

#include "paint/squircle/control_sprites.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/glow.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/textbox.hpp"
#include "widgets/text_field.hpp"

namespace vimra::widgets {
namespace {

// The caret as paint draws it now on a canvas of this size, if it draws one:
// only while focused without a selection, with the caret shown, a field to
// paint, a usable text size, clear of the canvas's sides by 7 pixels and
// inside it vertically.
std::optional<field::SoftCaret> caret_stroke(const TextBox& box, std::uint64_t canvas_width,
                                             std::uint64_t canvas_height) {
  if (!box.focused || box.has_selection() || !box.caret_shown) return std::nullopt;
  if (paint::controls::control_box(box.centre_x, box.centre_y, box.width, box.height).empty()) return std::nullopt;
  const float s = box.text_size;
  if (!field::text_size_usable(s)) return std::nullopt;
  const std::int64_t cw = paint::to_i64_sat(canvas_width), ch = paint::to_i64_sat(canvas_height);
  const std::int64_t cx = paint::trunc_far(box.text_left() + box.offset_of(box.caret));
  if (!(cx > 6 && cx + field::kCaretReach < cw)) return std::nullopt;
  const std::int64_t top = paint::trunc_far(paint::max_f32(box.centre_y - s / 2, 0.0f));
  const std::int64_t rows = paint::trunc_far(s);
  if (rows <= 0 || top + rows > ch) return std::nullopt;
  field::SoftCaret caret;
  caret.column = cx;
  caret.top = top;
  caret.rows = rows;
  caret.phase = box.blink_phase;
  caret.formula = field::CaretFormula::single_line;
  return caret;
}

paint::PixelRect glow_of(const TextBox& box, std::uint64_t canvas_width, std::uint64_t canvas_height) {
  return host::glow_rect(box.centre_x, box.centre_y, box.width, box.height, box.text_size, canvas_width,
                         canvas_height);
}

}  // namespace

void TextBox::rebuild_text_layer(text::TextRenderer& renderer, std::size_t w, std::size_t h) {
  paint::controls::reset_label(text_sprite, w, h);
  painted_selection = selection();
  text_stale = false;
  const float s = text_size;
  if (!field::text_size_usable(s) || chars.empty()) return;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float origin = fw / 2 - reserve / 2 - total_advance() / 2 + scroll;

  // The visible characters, three more on either side, as one run.
  std::vector<float> before(advances.size() + 1, 0.0f);
  for (std::size_t i = 0; i < advances.size(); ++i) before[i + 1] = before[i] + advances[i];
  std::size_t first = chars.size(), last = chars.size();
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (origin + before[i + 1] > 0) {
      first = i;
      break;
    }
  }
  for (std::size_t i = chars.size(); i-- > 0;) {
    if (origin + before[i] < fw) {
      last = i;
      break;
    }
  }
  paint::PixelRect unused;
  paint::Canvas target = text_sprite.canvas(unused);
  const paint::AlphaMask* mask = field_mask ? &*field_mask : nullptr;
  if (first < chars.size() && last < chars.size() && first <= last) {
    const std::size_t from = first >= 3 ? first - 3 : 0;
    const std::size_t to = std::min(last + 4, chars.size());
    const std::string run = field::encode(std::span(chars).subspan(from, to - from));
    renderer.draw(target, run, paint::controls::label_style(family, s, field::kTextColour), std::nullopt,
                  origin + before[from], fh / 2, mask);
  }
  if (painted_selection) {
    const auto [lo, hi] = *painted_selection;
    const float sel_width = before[hi] - before[lo];
    if (sel_width > 0) {
      paint::fill_rect_under(target, paint::trunc_far(origin + before[lo]), paint::trunc_far(fh / 2 - s / 2),
                             paint::trunc_size(sel_width), paint::trunc_size(s), field::kSelectionColour,
                             std::nullopt, mask);
    }
  }
}

void TextBox::paint(text::TextRenderer& renderer, const paint::Canvas& canvas,
                    const std::optional<paint::PixelRect>& clip, host::HitMask* mask, host::HitId hit) {
  host::require_mask_matches(mask, canvas);
  if (measure_pending) relayout(renderer);
  const paint::controls::ControlBox box = paint::controls::control_box(centre_x, centre_y, width, height);
  std::optional<field::SoftCaret> stroke;
  last_glow_rect.reset();
  if (!box.empty()) {
    paint::count_paint();
    const std::size_t w = box.width, h = box.height;
    const float s = text_size;
    if (field_stale || field_sprite.width != w || field_sprite.height != h) {
      const std::int64_t rim = paint::trunc_far(rim_factor * s) + 1;
      const std::int64_t iw = paint::to_i64_sat(w), ih = paint::to_i64_sat(h);
      field::LeafRadii inner;
      if (iw - 2 * rim > 0 && ih - 2 * rim > 0) {
        const float half = static_cast<float>(std::min((ih - 2 * rim) / 2, (iw - 2 * rim) / 2));
        const float reach = paint::max_f32(static_cast<float>(h) / 2 - static_cast<float>(rim), 1.0f);
        inner = {paint::trunc_size(paint::min_f32(half, reach)), paint::trunc_size(paint::min_f32(half, reach / 2))};
      }
      const std::size_t side = std::min(h / 2, w / 2);
      const field::LeafRadii outer{side, std::min(side, h / 4)};
      field::build_field(field_sprite, field_mask, w, h, rim, inner, outer, reserve);
      field_stale = false;
      text_stale = true;  // the text is drawn through the field's mask
    }
    if (text_stale || selection() != painted_selection || text_sprite.width != w || text_sprite.height != h) {
      rebuild_text_layer(renderer, w, h);
    }

    last_x = box.left;
    last_y = box.top;
    paint::controls::composite(text_sprite, field_sprite, box, canvas, mask, hit, clip);
    if (focused) {
      paint::glow_around(canvas, box.left, box.top, paint::to_i64_sat(w), paint::to_i64_sat(h), kTextBoxGlow,
                         paint::focus_glow_decays(s), clip);
      last_glow_rect = glow_of(*this, canvas.width(), canvas.height());
    }
    stroke = caret_stroke(*this, canvas.width(), canvas.height());
    if (stroke) field::draw_soft_caret(canvas, *stroke, clip);
  }
  // Recorded also for a field too small to paint, so that growing it repaints it.
  last_caret_rect = stroke ? std::optional(stroke->rect()) : std::nullopt;
  caret_drawn = stroke.has_value();
  painted_phase = blink_phase;
  last_field_rect = host::field_rect(centre_x, centre_y, width, height, canvas.width(), canvas.height());
  painted_focus = focused;
}

std::optional<paint::PixelRect> TextBox::damage_rect(std::uint64_t canvas_width, std::uint64_t canvas_height) const {
  if (!last_field_rect) return std::nullopt;
  const paint::PixelRect now = host::field_rect(centre_x, centre_y, width, height, canvas_width, canvas_height);
  const bool moved = now != *last_field_rect;
  const bool focus_changed = focused != painted_focus;
  std::optional<paint::PixelRect> out;
  if (field_stale || moved || focus_changed || text_stale || selection() != painted_selection) {
    const bool glow_changes = focus_changed || field_stale || moved;
    field::add_rect(out, glow_changes && focused ? glow_of(*this, canvas_width, canvas_height) : now);
    if (moved) field::add_rect(out, *last_field_rect);
    // The glow painted last time goes with the old field.
    if (glow_changes && last_glow_rect) field::add_rect(out, *last_glow_rect);
  }
  const std::optional<field::SoftCaret> stroke = caret_stroke(*this, canvas_width, canvas_height);
  const bool caret_changed =
      stroke.has_value() != caret_drawn ||
      (stroke && (!last_caret_rect || stroke->rect() != *last_caret_rect || stroke->phase != painted_phase));
  if (caret_changed) {
    if (stroke) field::add_rect(out, stroke->rect());
    if (last_caret_rect) field::add_rect(out, *last_caret_rect);
  }
  return out;
}

}  // namespace vimra::widgets
