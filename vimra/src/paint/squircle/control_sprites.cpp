/*
 * Builds and places the layers that make up a squircle control. Callers compute a box, build the
 * face and the label into sprites of that size, composite them and finally add the glow if the
 * control has focus. Painting runs from front to back: each later layer goes under what is already
 * there, so the order of the calls decides what is visible.
 */
#include "paint/squircle/control_sprites.hpp"

#include <algorithm>

#include "vimra/paint/glow.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/squircle.hpp"
#include "vimra/paint/squircle_controls.hpp"

namespace vimra::paint::controls {

// Position and size are truncated separately: centre 100 with width 51 gives left 74 (from 74.5)
// and width 51.
ControlBox control_box(float cx, float cy, float w, float h) noexcept {
  return {trunc_i64(cx - w / 2), trunc_i64(cy - h / 2), trunc_size(w), trunc_size(h)};
}

void build_face(host::Sprite& face, std::vector<std::uint8_t>& alpha, std::size_t w, std::size_t h,
                float s, float margin_factor, std::uint32_t colour) {
  count_sprite_render();
  face.reset(w, h);
  const std::int64_t iw = to_i64_sat(w), ih = to_i64_sat(h);
  // The added 1 keeps a rim of at least one pixel for any factor and size that are not negative;
  // 0.1 * 16 gives 1 + 1 = 2.
  const std::int64_t t = trunc_i64(margin_factor * s) + 1;
  // A sprite too small for the inset gets no face, only the backing, and its alpha copy is all
  // zero.
  if (iw - 2 * t > 0 && ih - 2 * t > 0) {
    const std::int64_t half = std::min((iw - 2 * t) / 2, (ih - 2 * t) / 2);
    // Corner radii follow the height but never pass half the inset face. For 120 × 40 with t = 2,
    // half and cap are both 18, so the radii are 18 and 9.
    const float cap = max_f32(static_cast<float>(ih) * 0.5f - static_cast<float>(t), 1.0f);
    const auto big = trunc_size(min_f32(static_cast<float>(half), cap));
    const auto small = trunc_size(min_f32(static_cast<float>(half), cap * 0.5f));
    fill_squircle(face.pixels, w, h, t, t, iw - t, ih - t, {big, small, big, small}, 1.75f,
                  SquircleColour::solid(colour));
  }
  // Taken before the backing is filled, so the bytes hold the coverage of the face alone. After
  // the backing they would describe the whole control.
  alpha.resize(face.pixels.size());
  std::transform(face.pixels.begin(), face.pixels.end(), alpha.begin(),
                 [](std::uint32_t p) { return static_cast<std::uint8_t>(p >> 24); });
  const std::size_t x2 = std::min(h / 2, w / 2);
  // The outer radii come from the full sprite: 120 × 40 gives 20 and 10.
  const std::size_t y2 = std::min(x2, trunc_size(static_cast<float>(h) * 0.25f));
  fill_squircle(face.pixels, w, h, 0, 0, iw, ih, {x2, y2, x2, y2}, 1.75f, SquircleColour::backing());
}

void reset_label(host::Sprite& label, std::size_t w, std::size_t h) {
  count_sprite_render();
  label.reset(w, h);
}

text::TextStyle label_style(std::string_view family, float size, std::uint32_t colour) noexcept {
  text::TextStyle style;
  style.family = family;
  style.size = size;
  style.colour = colour;
  style.slant = 0.0f;
  style.stretch = 1.0f;
  style.weight = 400;
  return style;
}

void draw_into(host::Sprite& sprite, text::TextRenderer& renderer, std::string_view text,
               const text::TextStyle& style, float x, float y) {
  // The sprite's canvas needs somewhere to record damage; it is dropped because the sprite is
  // later blitted as a whole.
  PixelRect damage;
  Canvas target = sprite.canvas(damage);
  renderer.draw(target, text, style, std::nullopt, x, y);
}

void composite(const host::Sprite& label, const host::Sprite& face, const ControlBox& box,
               const Canvas& canvas, host::HitMask* mask, host::HitId id,
               const std::optional<PixelRect>& clip) {
  // The label has to go first: blitted after the face, it would end up beneath it. The face alone
  // carries the hit id, as both sprites share one box.
  host::blit_sprite_under(label, box.left, box.top, canvas, nullptr, host::kNoHit, clip);
  host::blit_sprite_under(face, box.left, box.top, canvas, mask, id, clip);
}

void focus_glow(const Canvas& canvas, const ControlBox& box, float s, const std::optional<PixelRect>& clip) {
  glow_around(canvas, box.left, box.top, to_i64_sat(box.width), to_i64_sat(box.height), kFocusGlowColour,
              focus_glow_decays(s), clip);
}

}  // namespace vimra::paint::controls
