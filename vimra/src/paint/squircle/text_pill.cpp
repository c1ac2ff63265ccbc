// The text pill of a checkbox: a square squircle badge, ticked or not, and the
// word-wrapped label beside it, painted straight into the canvas.

#include <algorithm>

#include "paint/squircle/control_sprites.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/paint/squircle.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/text/word_wrap.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/checkbox.hpp"

namespace vimra::paint {
namespace {

constexpr std::string_view kPillFamily = "Open Sans";
constexpr std::uint32_t kBadgeFace = 0xFFF9F7F6u;
constexpr float kQuarterTurn = 0.7853982f;

// The pill's lines, wrapped again only when what they depend on changed.
const std::vector<std::string>& pill_lines(text::TextRenderer& renderer, widgets::Checkbox& pill) {
  // The number of loaded font faces is part of the key, because a newly loaded font can change the
  // measured widths and with them the line breaks.
  const std::size_t faces = renderer.fonts().db().size();
  std::optional<widgets::Checkbox::WrappedLabel>& w = pill.wrapped;
  if (!w || w->label != pill.label || w->width != pill.width || w->height != pill.height ||
      w->text_size != pill.text_size || w->faces != faces) {
    // The inputs are stored beside the lines so that the next call can compare them. The returned
    // reference points into the pill and lasts only until the label is wrapped again.
    w = widgets::Checkbox::WrappedLabel{pill.label, pill.width, pill.height, pill.text_size, faces,
                                        wrap_pill_words(renderer, pill)};
  }
  return w->lines;
}

}  // namespace

// Width left for text after the badge and 0.8 * fs of spacing, but at least fs. For width 200,
// height 20 and fs 16: 200 - 20 - 12.8 = 167.2. The painter starts the text 0.5 * fs after the
// badge, so 0.3 * fs stays free at the right.
float pill_line_width(const widgets::Checkbox& pill) noexcept {
  const float fs = pill.text_size;
  return max_f32(fs, pill.width - min_f32(1.3f * fs, max_f32(pill.height, fs)) - 0.8f * fs);
}

// Uses the same family and size as the painter; with another style the lines would be broken for
// widths that are not the ones drawn.
std::vector<std::string> wrap_pill_words(text::TextRenderer& renderer, const widgets::Checkbox& pill) {
  const text::TextStyle style = controls::label_style(kPillFamily, pill.text_size, widgets::kLabelColour);
  return text::wrap_words_greedy(renderer, pill.label, style, pill_line_width(pill));
}

void paint_text_pill(widgets::Checkbox& pill, const Canvas& canvas, const std::optional<PixelRect>& clip,
                     text::TextRenderer& renderer, host::HitMask* mask) {
  host::require_mask_matches(mask, canvas);
  if (trunc_i64(pill.width) < 1 || trunc_i64(pill.height) < 1) return;
  count_paint();
  const float fs = pill.text_size, x = pill.centre_x, y = pill.centre_y;
  // The badge side is the pill height held between fs and 1.3 * fs: with fs 16, height 40 gives
  // 20.8 and height 10 gives 16. pill_line_width repeats this calculation, so both must change
  // together.
  const float b = min_f32(max_f32(pill.height, fs), 1.3f * fs);
  const float left = x - pill.width / 2;
  const float badge_top = y - b / 2;

  // The tick first: it lies in front of the badge.
  if (pill.ticked) {
    // One pixel thick up to text size 12, then growing with the text.
    const float thickness = max_f32(fs / 12, 1.0f);
    // The two strokes scale with the badge: for b = 20 the short one is 6.4 long and the long one
    // 10.
    fill_rotated_rect(canvas, widgets::kLabelColour, clip, left + b / 2 - 0.14f * b, y + 0.14f * b, 0.32f * b,
                      thickness, kQuarterTurn);
    fill_rotated_rect(canvas, widgets::kLabelColour, clip, left + b / 2 + 0.06f * b, y - 0.02f * b, b / 2, thickness,
                      -kQuarterTurn);
  }

  // The rim around the badge face: 1 pixel for fs 16, 2 from fs 32. A badge of side 20 with margin
  // 1 has an inner face of 18.
  const std::int64_t margin = trunc_i64(fs / 32) + 1;
  const std::int64_t side = trunc_far(b);
  const std::int64_t inner = side - 2 * margin;
  const std::int64_t bx = trunc_far(left), by = trunc_far(badge_top);
  const PixelRect area = canvas.clip(clip);
  if (inner >= 1) {
    // Corner radii of the inner face: b = 20 and margin 1 give k = 5.4 and half = 9, so 5 and 2
    // after truncation.
    const float k = max_f32(0.32f * b - static_cast<float>(margin), 1.0f);
    const float half = static_cast<float>(inner / 2);
    const auto big = trunc_size(min_f32(half, k)), small = trunc_size(min_f32(half, k / 2));
    // A ticked badge uses the resting face whatever the custom colour; that colour shows only
    // while unticked.
    const std::uint32_t face = pill.ticked ? widgets::kRestingFace : pill.custom_colour.value_or(kBadgeFace);
    fill_squircle(canvas.pixels(), canvas.width(), canvas.height(), bx + margin, by + margin, bx + side - margin,
                  by + side - margin, {big, small, big, small}, 2.5f, SquircleColour::solid(face), clip);
    // fill_squircle is given bare pixels rather than the canvas, so the touched area, cut to the
    // clip, is reported here.
    canvas.grow_damage(clip_rect_span(area, bx + margin, by + margin, static_cast<std::size_t>(inner),
                                      static_cast<std::size_t>(inner)));
  }
  if (side >= 1) {
    const auto uside = static_cast<std::size_t>(side);
    const std::size_t big = std::min(uside / 2, trunc_size(0.32f * b));
    const std::size_t small = std::min(uside / 2, trunc_size(0.16f * b));
    // The backing follows the face because it fills in beneath it. It is framed to the badge's own
    // square, since the target here is the whole canvas and not a sprite of the control's size.
    fill_squircle(canvas.pixels(), canvas.width(), canvas.height(), bx, by, bx + side, by + side,
                  {big, small, big, small}, 2.5f, SquircleColour::backing().framed(bx, by, uside, uside), clip);
    canvas.grow_damage(clip_rect_span(area, bx, by, uside, uside));
  }

  const std::vector<std::string>& lines = pill_lines(renderer, pill);
  const float pitch = 1.25f * fs;
  // Centres the block of lines on y: three lines with a pitch of 20 start at y - 20, a single line
  // sits on y. The empty check keeps the unsigned size from wrapping below zero.
  const float first = y - pitch * static_cast<float>(lines.size() - (lines.empty() ? 0 : 1)) / 2;
  const text::TextStyle style = controls::label_style(kPillFamily, fs, widgets::kLabelColour);
  Canvas target = canvas;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    renderer.draw(target, lines[i], style, clip, left + b + 0.5f * fs, first + static_cast<float>(i) * pitch);
  }

  if (mask != nullptr) {
    const float cw = static_cast<float>(canvas.width()), ch = static_cast<float>(canvas.height());
    // The hit area is the whole pill, label included, not just the badge. Its edges are limited to
    // the canvas, so a left edge at -5 becomes 0.
    host::fill_hit_rect(*mask, trunc_far(max_f32(left, 0.0f)), trunc_far(max_f32(y - pill.height / 2, 0.0f)),
                        trunc_far(min_f32(x + pill.width / 2, cw)), trunc_far(min_f32(y + pill.height / 2, ch)),
                        pill.id);
  }
}

}  // namespace vimra::paint
