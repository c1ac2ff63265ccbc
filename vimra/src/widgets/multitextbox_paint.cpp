// The multi-line text box's painting and its damage rectangle.

#include <algorithm>
#include <cmath>

#include "paint/squircle/control_sprites.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/multitextbox.hpp"
#include "widgets/text_field.hpp"

namespace vimra::widgets {
namespace {

// The caret as paint draws it now on a canvas of this size, if it draws one.
// In span mode it takes the colour of a restorable span it stands in.
std::optional<field::SoftCaret> caret_stroke(const MultiTextBox& box, std::uint64_t canvas_width,
                                             std::uint64_t canvas_height) {
  // Both paint and damage_rect get the caret from here, so what is drawn and what is compared
  // follow the same conditions. A selection hides the caret.
  if (!box.focused || box.has_selection() || !box.caret_shown) return std::nullopt;
  const float s = box.text_size;
  if (!field::text_size_usable(s)) return std::nullopt;
  if (paint::controls::control_box(box.centre_x, box.centre_y, box.width, box.height).empty()) return std::nullopt;
  const CaretBox r = box.caret_rect();
  const std::int64_t cx = paint::trunc_far(r.x + r.width / 2);
  const std::int64_t top = paint::trunc_far(r.y);
  const std::int64_t rows = paint::trunc_far(1.4f * s);
  const std::int64_t cw = paint::to_i64_sat(canvas_width), ch = paint::to_i64_sat(canvas_height);
  // The stroke must fit whole on the canvas, with its reach on both sides and all its rows.
  // Otherwise none is drawn, rather than a cut one.
  if (!(cx >= field::kCaretReach && cx + field::kCaretReach < cw && top >= 0 && top + rows <= ch && rows > 0)) {
    return std::nullopt;
  }
  field::SoftCaret caret;
  caret.column = cx;
  caret.top = top;
  caret.rows = rows;
  caret.phase = box.blink_phase;
  caret.formula = field::CaretFormula::multi_line;
  if (box.span_mode) {
    for (const StyledSpan& span : box.spans) {
      if (!span.replaced || box.caret < span.start || box.caret > span.end) continue;
      // A weight says how far full strength lowers a channel, so it is the colour's complement. A
      // channel of 64 gives 191, and white lowered by all of it is 255 - 191 = 64. k runs over
      // red, green and blue at shifts 16, 8 and 0.
      for (int k = 0; k < 3; ++k) caret.weights[k] = 255 - ((span.colour >> (16 - 8 * k)) & 0xFF);
      break;
    }
  }
  return caret;
}

}  // namespace

// Draws only the lines in view into the text sprite. The selection is recorded and the stale flag
// cleared before the early returns, so a box with nothing to draw does not rebuild on every paint.
// It needs current line breaks and a field mask already built for this size.
void MultiTextBox::rebuild_text_layer(text::TextRenderer& renderer, std::size_t w, std::size_t h) {
  paint::controls::reset_label(text_sprite, w, h);
  painted_selection = selection();
  text_stale = false;
  const float s = text_size, lh = line_height();
  if (!field::text_size_usable(s) || chars.empty() || !(lh > 0)) return;
  const std::size_t last_line = line_starts.size() - 1;
  const std::size_t first = std::min(paint::trunc_size(std::floor(scroll / lh)), last_line);
  const std::size_t last = std::min(paint::trunc_size(std::ceil((scroll + visible_height()) / lh)), last_line);
  if (last < first || !(scroll + visible_height() >= 0)) return;

  paint::PixelRect unused;
  paint::Canvas target = text_sprite.canvas(unused);
  const paint::AlphaMask* mask = field_mask ? &*field_mask : nullptr;
  struct Band {
    float x0, x1, centre;
  };
  std::vector<Band> selected;
  std::size_t next_span = 0;
  std::string run;
  for (std::size_t v = first; v <= last; ++v) {
    const auto [start, end] = line_range(v);
    const float centre = 0.45f * s + static_cast<float>(v) * lh - scroll + lh / 2;
    float x = 0.55f * s;
    // Runs: the characters of one span, or the plain ones between spans.
    for (std::size_t i = start; i < end;) {
      while (next_span < spans.size() && spans[next_span].end <= i) ++next_span;
      // next_span only moves forward, which works because spans are sorted by start and lines are
      // visited in order. A span that wraps is not passed until its end is reached, so it goes on
      // colouring the next line. The spans skipped above end at or before i, so each run holds at
      // least one character.
      const bool in_span = next_span < spans.size() && spans[next_span].start <= i;
      const std::size_t stop = in_span ? std::min(spans[next_span].end, end)
                                       : std::min(next_span < spans.size() ? spans[next_span].start : end, end);
      run.clear();
      float run_width = 0;
      for (std::size_t j = i; j < stop; ++j) {
        field::append_char(run, chars[j]);
        run_width += advances[j];
      }
      const std::uint32_t colour = in_span ? spans[next_span].colour : field::kTextColour;
      renderer.draw(target, run, paint::controls::label_style(family, s, colour), std::nullopt, x, centre, mask);
      x += run_width;
      i = stop;
    }
    if (painted_selection) {
      const auto [lo, hi] = *painted_selection;
      float before = 0.55f * s;
      const std::size_t a = std::max(lo, start), b = std::min(hi, end);
      if (a < b) {
        for (std::size_t i = start; i < a; ++i) before += advances[i];
        float covered = 0;
        for (std::size_t i = a; i < b; ++i) covered += advances[i];
        selected.push_back({before, before + covered, centre});
      } else if (end >= lo && end < hi) {
        // The selection covers no character in this line's range but goes on past its end, as on a
        // blank line in the middle of it. A band 0.35 text sizes wide makes that visible.
        for (std::size_t i = start; i < end; ++i) before += advances[i];
        selected.push_back({before, before + 0.35f * s, centre});
      }
    }
  }
  // The bands are filled under what the sprite already holds, so they wait until all the text is
  // drawn and end up behind it.
  for (const Band& band : selected) {
    paint::fill_rect_under(target, paint::trunc_far(band.x0), paint::trunc_far(band.centre - s / 2),
                           paint::trunc_size(band.x1 - band.x0), paint::trunc_size(s), field::kSelectionColour,
                           std::nullopt, mask);
  }
}

// Works in layers: the field sprite is rebuilt only when stale or resized, then the text sprite if
// needed, then both are composited and the caret is drawn straight on the canvas. The state
// recorded at the end is what damage_rect compares against, so damage must be asked for before
// painting again.
void MultiTextBox::paint(text::TextRenderer& renderer, const paint::Canvas& canvas, host::HitMask* mask,
                         host::HitId hit, const std::optional<paint::PixelRect>& clip) {
  host::require_mask_matches(mask, canvas);
  const paint::controls::ControlBox box = paint::controls::control_box(centre_x, centre_y, width, height);
  std::optional<field::SoftCaret> stroke;
  if (!box.empty()) {
    paint::count_paint();
    const std::size_t w = box.width, h = box.height;
    const float s = text_size;
    if (field_stale || field_sprite.width != w || field_sprite.height != h) {
      const std::int64_t rim = paint::trunc_far(rim_factor * s) + 1;
      const std::int64_t iw = paint::to_i64_sat(w), ih = paint::to_i64_sat(h);
      const float o = paint::min_f32(paint::min_f32(0.95f * s, static_cast<float>(h) / 2), static_cast<float>(w) / 2);
      field::LeafRadii inner;
      if (iw - 2 * rim > 0 && ih - 2 * rim > 0) {
        // The inner corners are the outer ones less the rim, at least 1 and at most half the inner
        // side. In a 200 by 100 box with text size 20, o is 19; with a rim of 3 the inner radii
        // are 16 and 6, and the outer ones 19 and 9.
        const float half = static_cast<float>(std::min((iw - 2 * rim) / 2, (ih - 2 * rim) / 2));
        const float m = static_cast<float>(rim);
        inner = {paint::trunc_size(paint::min_f32(half, paint::max_f32(o - m, 1.0f))),
                 paint::trunc_size(paint::min_f32(half, paint::max_f32(o / 2 - m, 1.0f)))};
      }
      const float side = static_cast<float>(std::min(w / 2, h / 2));
      const field::LeafRadii outer{paint::trunc_size(paint::min_f32(side, paint::max_f32(o, 0.0f))),
                                   paint::trunc_size(paint::min_f32(side, paint::max_f32(o / 2, 0.0f)))};
      field::build_field(field_sprite, field_mask, w, h, rim, inner, outer, reserve);
      field_stale = false;
      text_stale = true;  // the text is drawn through the field's mask
    }
    // Comparing selections catches changes that set no stale flag, such as a shifted arrow key
    // that finds no line to move to.
    if (text_stale || selection() != painted_selection || text_sprite.width != w || text_sprite.height != h) {
      rebuild_text_layer(renderer, w, h);
    }
    paint::controls::composite(text_sprite, field_sprite, box, canvas, mask, hit, clip);
    stroke = caret_stroke(*this, canvas.width(), canvas.height());
    // The caret comes last because it darkens the pixels already there. Keeping it out of the
    // sprites means a blink rebuilds neither of them.
    if (stroke) field::draw_soft_caret(canvas, *stroke, clip);
  }
  // Recorded also for a field too small to paint, so that growing it repaints it.
  last_field_rect = host::field_rect(centre_x, centre_y, width, height, canvas.width(), canvas.height());
  painted_focus = focused;
  painted_selection = selection();
  caret_drawn = stroke.has_value();
  last_caret_rect = stroke ? std::optional(stroke->rect()) : std::nullopt;
  painted_phase = blink_phase;
  if (stroke) std::copy(std::begin(stroke->weights), std::end(stroke->weights), painted_caret_weights);
}

std::optional<paint::PixelRect> MultiTextBox::damage_rect(std::uint64_t canvas_width,
                                                          std::uint64_t canvas_height) const {
  // Until a first paint has recorded a rectangle there is nothing to compare with, so the result
  // is empty.
  if (!last_field_rect) return std::nullopt;
  const paint::PixelRect now = host::field_rect(centre_x, centre_y, width, height, canvas_width, canvas_height);
  const bool moved = now != *last_field_rect;
  const bool focus_changed = focused != painted_focus;
  std::optional<paint::PixelRect> out;
  if (field_stale || text_stale || selection() != painted_selection || focus_changed || moved) {
    // A change of focus or of the field itself also damages a margin of 1.2 text sizes around the
    // box, beyond the field's own rectangle.
    if (focus_changed || field_stale) {
      const float g = 1.2f * text_size;
      field::add_rect(out, host::clamp_outward(centre_x - width / 2 - g, centre_y - height / 2 - g,
                                               centre_x + width / 2 + g, centre_y + height / 2 + g, canvas_width,
                                               canvas_height));
    }
    // Both places are added: the new one has to be drawn and the old one uncovered.
    field::add_rect(out, now);
    field::add_rect(out, *last_field_rect);
  }
  const std::optional<field::SoftCaret> stroke = caret_stroke(*this, canvas_width, canvas_height);
  bool caret_changed = stroke.has_value() != caret_drawn;
  // If the caret was drawn before and still is, a new place, blink phase or colour also counts as
  // a change. The old weights are read only in this case, since paint stores them only when it
  // draws a caret.
  if (!caret_changed && stroke) {
    caret_changed = !last_caret_rect || stroke->rect() != *last_caret_rect || stroke->phase != painted_phase ||
                    !std::equal(std::begin(stroke->weights), std::end(stroke->weights), painted_caret_weights);
  }
  if (caret_changed) {
    if (stroke) field::add_rect(out, stroke->rect());
    if (last_caret_rect) field::add_rect(out, *last_caret_rect);
  }
  return out;
}

}  // namespace vimra::widgets
