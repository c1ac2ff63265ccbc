/*
 * Paints a button from two cached sprites, a face and a label, and derives the face colour from
 * the button's state. The painter works out the pixel box, rebuilds whichever sprite is out of
 * date, lays both on the canvas and then adds the focus glow. The stale flags, the last face
 * colour and the sprites live in the button record, so an unchanged button costs only the
 * composite. The painted rectangle, focus and hover are written back at the end.
 */
#include <algorithm>

#include "paint/squircle/control_sprites.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/widgets/button.hpp"

namespace vimra::paint {
namespace {

// Each displayed channel (255 minus the stored one) through `f`, capped at 255.
template <class F>
std::uint32_t map_displayed(std::uint32_t colour, F f) noexcept {
  std::uint32_t out = colour & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    // Colours are stored inverted, so a stored 155 is shown as 100. Working on the shown value
    // makes a larger result a brighter one.
    const std::uint32_t shown = 255 - ((colour >> shift) & 0xFF);
    out |= (255 - std::min<std::uint32_t>(f(shown), 255)) << shift;
  }
  return out;
}

}  // namespace

// Raises each shown channel by half: shown 100 becomes 150, so stored 155 becomes 105. Shown 200
// would give 300 and is capped at 255, stored 0.
std::uint32_t lighten_face(std::uint32_t colour) noexcept {
  return map_displayed(colour, [](std::uint32_t c) { return c + (c >> 1); });
}

// Fixed-point factor of about 2.2: shown 100 becomes 220, and from 116 upwards the cap applies.
// The largest product, 255 * 144188, still fits in 32 bits.
std::uint32_t press_face(std::uint32_t colour) noexcept {
  return map_displayed(colour, [](std::uint32_t c) { return (c * 144188u) >> 16; });
}

// The order of the tests is the priority: pressed, focused, hovered, resting. A focused button
// therefore shows the focus face even while hovered or given a custom colour.
std::uint32_t button_face_colour(const widgets::Button& b) noexcept {
  if (b.pressed) {
    if (b.pressed_colour) return *b.pressed_colour;
    return b.custom_colour ? press_face(*b.custom_colour) : widgets::kPressedFace;
  }
  if (b.focused) return widgets::kFocusedFace;
  if (!b.hovered) return b.resting_colour();
  if (b.hover_colour) return *b.hover_colour;
  return b.custom_colour ? lighten_face(*b.custom_colour) : widgets::kHoveredFace;
}

void paint_squircle_button(widgets::Button& b, text::TextRenderer& renderer, const Canvas& canvas,
                           const std::optional<PixelRect>& clip, host::HitMask* mask, host::HitId id) {
  host::require_mask_matches(mask, canvas);
  const controls::ControlBox box = controls::control_box(b.centre_x, b.centre_y, b.width, b.height);
  // Leaving here keeps the stale flags and the painted records as they were, so pending rebuilds
  // wait until the box has a size.
  if (box.empty()) return;
  count_paint();
  const float s = b.label_size;

  // A face of another colour or size is rebuilt, whoever changed the record.
  const std::uint32_t colour = b.stateful_colour ? button_face_colour(b) : b.resting_colour();
  // A change of label_size or rim_factor is not compared here although the face depends on both;
  // it takes effect through face_stale.
  if (b.face_stale || b.last_face_colour != colour || b.face_sprite.width != box.width ||
      b.face_sprite.height != box.height) {
    controls::build_face(b.face_sprite, b.face_alpha, box.width, box.height, s, b.rim_factor, colour);
    b.last_face_colour = colour;
    b.face_stale = false;
  }

  // Only the size is compared; text, family, label size and enabled state reach the sprite through
  // label_stale.
  if (b.label_stale || b.label_sprite.width != box.width || b.label_sprite.height != box.height) {
    controls::reset_label(b.label_sprite, box.width, box.height);
    if (!b.label.empty() && s > 0) {
      const std::uint32_t ink = b.enabled ? widgets::kLabelColour : widgets::kDisabledLabel;
      const text::TextStyle style = controls::label_style(b.family, s, ink);
      const float text_width = renderer.measure(b.label, style);
      // Centres the text: a box 200 wide and a text 80 wide give a start at 60.
      controls::draw_into(b.label_sprite, renderer, b.label, style,
                          static_cast<float>(box.width) / 2 - text_width / 2, static_cast<float>(box.height) / 2);
    }
    b.label_stale = false;
  }

  controls::composite(b.label_sprite, b.face_sprite, box, canvas, mask, id, clip);
  if (b.focused) controls::focus_glow(canvas, box, s, clip);

  b.last_painted_rect = host::field_rect(b.centre_x, b.centre_y, b.width, b.height, canvas.width(), canvas.height());
  b.painted_focus = b.focused;
  b.painted_hover = b.hovered;
}

}  // namespace vimra::paint
