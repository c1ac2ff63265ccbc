// The dropdown's closed field: the button's sprite recipe with a fixed face
// colour, the selected option as the label and a chevron at its right end.

#include "paint/squircle/control_sprites.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/dropdown.hpp"

namespace vimra::widgets {

namespace {

constexpr std::uint32_t kDisabledDropdownLabel = 0x8013232Cu;  // the label colour at half alpha
// Pi / 4 in radians, which is 45 degrees.
constexpr float kQuarterTurn = 0.7853982f;

// A V of two bars at the right end of the label sprite.
void draw_chevron(host::Sprite& label, float s, float rim_factor, std::uint32_t colour) {
  // With s = 20 and a sprite 200 wide, size is 11, the tip sits at xr = 182.5 and the right end at
  // 188, which leaves the same 0.6 * s inset that the text has on the left.
  const float size = 0.55f * s;
  const float half = size / 2;
  const float xr = static_cast<float>(label.width) - 0.6f * s - half;
  // A bar at 45 degrees with this length spans exactly half horizontally. Centred size / 4 either
  // side of xr, the two bars therefore meet at xr.
  const float length = half * 1.4142135f;
  const float thickness = paint::max_f32(s * rim_factor, 1.0f);
  const float cy = static_cast<float>(label.height) / 2;
  paint::PixelRect damage;
  const paint::Canvas target = label.canvas(damage);
  paint::fill_rotated_rect(target, colour, std::nullopt, xr - size / 4, cy, length, thickness, kQuarterTurn);
  paint::fill_rotated_rect(target, colour, std::nullopt, xr + size / 4, cy, length, thickness, -kQuarterTurn);
}

}  // namespace

// Refreshes the two cached sprites where needed, composites them and records what was painted. An
// empty box returns before any flag or record changes, so a change of enabled made meanwhile is
// still noticed later.
void Dropdown::paint(text::TextRenderer& renderer, const paint::Canvas& canvas,
                     const std::optional<paint::PixelRect>& clip, host::HitMask* mask) {
  host::require_mask_matches(mask, canvas);
  const paint::controls::ControlBox box = paint::controls::control_box(centre_x, centre_y, width, height);
  if (box.empty()) return;
  paint::count_paint();
  const float s = text_size;
  // The label's ink depends on enabled, and comparing with the last painted value catches a change
  // even if no flag was set.
  if (enabled != painted_enabled) face_stale = label_stale = true;

  // The face colour is constant, so unlike the button's face no colour is compared. Changes of
  // text_size or rim_factor need face_stale.
  if (face_stale || face_sprite.width != box.width || face_sprite.height != box.height) {
    paint::controls::build_face(face_sprite, face_alpha, box.width, box.height, s, rim_factor, kRestingFace);
    face_stale = false;
  }
  painted_enabled = enabled;

  if (label_stale || label_sprite.width != box.width || label_sprite.height != box.height) {
    paint::controls::reset_label(label_sprite, box.width, box.height);
    if (s > 0) {
      const std::uint32_t ink = enabled ? kLabelColour : kDisabledDropdownLabel;
      // selected_ must be a valid index into options_ here. The text starts at a fixed left inset,
      // so it needs no measuring.
      paint::controls::draw_into(label_sprite, renderer, options_[selected_], paint::controls::label_style(family, s, ink),
                                 0.6f * s, static_cast<float>(box.height) / 2);
      draw_chevron(label_sprite, s, rim_factor, ink);
    }
    // Also cleared when s is not positive: the empty label sprite is then the finished result.
    label_stale = false;
  }

  paint::controls::composite(label_sprite, face_sprite, box, canvas, mask, id, clip);
  // The glow goes straight to the canvas and is in neither sprite, so gaining or losing focus
  // needs no rebuild.
  if (focused) paint::controls::focus_glow(canvas, box, s, clip);
  last_field_rect = host::field_rect(centre_x, centre_y, width, height, canvas.width(), canvas.height());
  painted_focus = focused;
}

}  // namespace vimra::widgets
