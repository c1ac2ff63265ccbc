/*
 * Keeps a value from 0 to 1 that the pointer and keys set, and paints it as a round knob on a
 * two-part track. Pointer and key input both pass through one store step, which counts real
 * changes. Painting goes from front to back, the knob before the track, since each fill goes under
 * what is already on the canvas. It ends by recording the state it painted.
 */
#include "vimra/widgets/slider.hpp"

#include <algorithm>

#include "vimra/paint/colour.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/paint_stats.hpp"

namespace vimra::widgets {
namespace {

constexpr std::uint32_t kFilled = 0xFF000000u, kFilledDisabled = 0xFFA5A5A5u;
constexpr std::uint32_t kRest = 0xFFFFFFFFu, kRestDisabled = 0xFFC3C3C3u;

// Knobs beyond this size would overflow the squared distances.
constexpr std::int64_t kHuge = std::int64_t{1} << 24;

}  // namespace

// Setting the same value again is not counted, so pressing an arrow key at the end of the range
// leaves change_count alone.
void Slider::store(float v) {
  if (v == value) return;  // NaN never compares equal: it is stored and counted
  value = v;
  ++change_count;
}

float Slider::set_from_pointer(float x) {
  if (!enabled) return x;
  // The offset from the left edge as a share of the width: with centre 100 and width 200, an x of
  // 50 gives 0.25. The tiny floor avoids dividing by a zero width, and a pointer beyond either end
  // gives 0 or 1.
  store(paint::clamp_f32((x - (centre_x - width / 2)) / paint::max_f32(width, 0.000001f), 0.0f, 1.0f));
  return value;
}

std::uint8_t Slider::on_click(float x, float, host::Modifiers) {
  set_from_pointer(x);
  return host::kUsed;
}

std::uint8_t Slider::on_key(const host::KeyEvent& event, host::Modifiers, text::TextRenderer&) {
  if (event.released || !event.is_named()) return host::kDeclined;
  if (event.is(host::NamedKey::arrow_left)) {
    store(paint::clamp_f32(value - kKeyStep, 0.0f, 1.0f));
  } else if (event.is(host::NamedKey::arrow_right)) {
    store(paint::clamp_f32(value + kKeyStep, 0.0f, 1.0f));
  } else if (event.is(host::NamedKey::home)) {
    store(0.0f);
  } else if (event.is(host::NamedKey::end)) {
    store(1.0f);
  } else {
    return host::kDeclined;
  }
  return host::kUsed;
}


void Slider::set_hovered(bool on) {
  if (enabled) hovered = on;
}

void Slider::paint(const paint::Canvas& canvas, host::HitMask* mask, host::HitId hit) {
  host::require_mask_matches(mask, canvas);
  // Capping the height at 2^24 keeps the knob's radius within 2^23, so its square is at most 2^46
  // and fits in 64 bits.
  const std::int64_t w = std::min(paint::trunc_i64(width), kHuge), h = std::min(paint::trunc_i64(height), kHuge);
  if (w < 1 || h < 1) return;
  paint::count_paint();
  const std::int64_t cw = paint::to_i64_sat(canvas.width()), ch = paint::to_i64_sat(canvas.height());
  const std::int64_t left = paint::trunc_far(centre_x - width / 2);
  const std::int64_t top = paint::trunc_far(centre_y - height / 2);
  const std::int64_t o = h / 2;
  // A value outside [0, 1] (set by hand) is drawn at the nearer end.
  const std::int64_t filled = std::clamp<std::int64_t>(paint::trunc_i64(width * value), 0, w);
  const std::int64_t k = left + filled;

  // The knob first: it stays in front of the track.
  if (o > 0) {
    const std::int64_t x0 = std::max<std::int64_t>(k - o, 0), x1 = std::min(k + o + 1, cw);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0), y1 = std::min(top + 2 * o + 1, ch);
    if (x0 < x1 && y0 < y1) {
      canvas.grow_damage({static_cast<std::size_t>(x0), static_cast<std::size_t>(y0), static_cast<std::size_t>(x1),
                          static_cast<std::size_t>(y1)});
    }
    const std::uint32_t colour = enabled ? kFilled : kFilledDisabled;
    // Coverage falls from 255 to 0 across the outermost pixel, measured in squared distance. For o
    // = 10, outer is 100, inner 81 and ring 19, so a d2 of 90 gives 133. As o is at least 1, ring
    // is never zero.
    const std::int64_t ky = top + o, outer = o * o, inner = (o - 1) * (o - 1), ring = outer - inner;
    for (std::int64_t py = y0; py < y1; ++py) {
      for (std::int64_t px = x0; px < x1; ++px) {
        const std::int64_t d2 = (px - k) * (px - k) + (py - ky) * (py - ky);
        if (d2 > outer) continue;
        const auto coverage =
            d2 <= inner ? 255u : static_cast<std::uint32_t>((((outer - d2) * 256) / ring) * 255 / 256);
        std::uint32_t& d = canvas.at(static_cast<std::size_t>(px), static_cast<std::size_t>(py));
        d = paint::under(d, coverage, colour);
      }
    }
  }

  const std::int64_t thickness = h / 4;
  const std::int64_t track_top = top + (h - thickness) / 2;
  // The two parts meet at the knob's centre. A height under 4 gives a thickness of 0.
  paint::fill_rect_under(canvas, left, track_top, static_cast<std::size_t>(filled),
                         static_cast<std::size_t>(thickness), enabled ? kFilled : kFilledDisabled, std::nullopt);
  paint::fill_rect_under(canvas, k, track_top, static_cast<std::size_t>(w - filled),
                         static_cast<std::size_t>(thickness), enabled ? kRest : kRestDisabled, std::nullopt);

  // The hit area is the slider's whole box, not just the knob or the thin track.
  if (mask != nullptr) host::fill_hit_rect(*mask, left, top, left + w, top + h, hit);

  last_painted_rect = host::field_rect(centre_x, centre_y, width, height, canvas.width(), canvas.height());
  painted_value = value;
  painted_enabled = enabled;
  painted_focused = focused;
}

}  // namespace vimra::widgets
