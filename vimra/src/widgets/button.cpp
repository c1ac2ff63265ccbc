/*
 * Holds a push button's state and answers the host's input, hit and repaint queries. Setters that
 * affect the look raise stale flags for the face or the label. Clicks and keys advance a press
 * counter, which the application polls through take_press. The damage query compares the present
 * geometry, focus and hover with what was recorded at the last paint, so those records must be
 * kept in step with painting.
 */
#include "vimra/widgets/button.hpp"

#include <algorithm>

#include "vimra/paint/glow.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/squircle_controls.hpp"

namespace vimra::widgets {

void Button::set_label(std::string text) {
  if (text == label) return;
  label = std::move(text);
  label_stale = true;
}

void Button::set_family(std::string name) {
  if (name == family) return;
  family = std::move(name);
  label_stale = true;
}

void Button::set_rect(float cx, float cy, float w, float h) {
  // A pure move raises neither flag, since the sprites depend on the size alone; damage_rect finds
  // the move by comparing rectangles.
  if (w != width || h != height) {
    face_stale = true;
    label_stale = true;
  }
  centre_x = cx;
  centre_y = cy;
  width = w;
  height = h;
}

void Button::set_label_size(float size) {
  if (size == label_size) return;
  label_size = size;
  face_stale = true;  // the face margin follows the size
  label_stale = true;
}

void Button::set_custom_colour(std::optional<std::uint32_t> colour) {
  if (colour == custom_colour) return;
  custom_colour = colour;
  face_stale = true;
}

void Button::set_enabled(bool on) {
  if (on == enabled) return;
  enabled = on;
  label_stale = true;
}

bool Button::take_press() noexcept {
  // Two counters are compared instead of a flag being cleared, so several presses between two
  // calls are reported as one.
  if (press_count == seen_count) return false;
  seen_count = press_count;
  return true;
}

void Button::write_hit_mask(host::HitMask& mask, host::HitId hit) const {
  // The clickable shape is cut from the face sprite, so before that sprite exists the button
  // claims no pixels.
  if (face_sprite.empty()) return;
  const std::int64_t left = paint::trunc_i64(centre_x - width / 2);
  const std::int64_t top = paint::trunc_i64(centre_y - height / 2);
  const std::int64_t mw = paint::to_i64_sat(mask.width()), mh = paint::to_i64_sat(mask.height());
  const std::int64_t sw = paint::to_i64_sat(face_sprite.width), sh = paint::to_i64_sat(face_sprite.height);
  // The sprite is clipped to the mask. With left -5, a sprite 40 wide and a mask 100 wide, x0 is 0
  // and x1 is 35, and the source pointer starts at sprite column 5.
  const std::int64_t x0 = std::clamp<std::int64_t>(left, 0, mw), x1 = std::clamp(paint::add_sat(left, sw), x0, mw);
  const std::int64_t y0 = std::clamp<std::int64_t>(top, 0, mh), y1 = std::clamp(paint::add_sat(top, sh), y0, mh);
  for (std::int64_t y = y0; y < y1; ++y) {
    const std::uint32_t* src = face_sprite.pixels.data() + (y - top) * sw + (x0 - left);
    host::HitId* ids = mask.ids().data() + static_cast<std::size_t>(y) * mask.width();
    for (std::int64_t x = x0; x < x1; ++x) {
      // Fully transparent pixels, such as those outside rounded corners, keep the id they already
      // had.
      if ((src[x - x0] >> 24) != 0) ids[x] = hit;
    }
  }
}

std::optional<paint::PixelRect> Button::damage_rect(std::uint64_t canvas_width,
                                                    std::uint64_t canvas_height) const {
  if (!last_painted_rect) return std::nullopt;
  const paint::PixelRect field = host::field_rect(centre_x, centre_y, width, height, canvas_width, canvas_height);
  auto glow = [&] { return host::glow_rect(centre_x, centre_y, width, height, label_size, canvas_width, canvas_height); };
  const bool moved = field != *last_painted_rect;
  if (!moved) {
    if (!face_stale && !label_stale && focused == painted_focus && hovered == painted_hover) return std::nullopt;
    // The glow reaches beyond the field, so a change of focus in either direction needs the larger
    // rectangle; other changes stay within the field.
    return paint::unite(*last_painted_rect, focused == painted_focus ? field : glow());
  }
  // A move leaves the old face, and the glow painted around it, behind.
  paint::PixelRect old = *last_painted_rect;
  if (painted_focus) {
    const paint::GlowReach reach = paint::glow_reach(paint::focus_glow_decays(label_size));
    // The coordinates are unsigned, so at most min_x itself is taken off: min_x 3 with a reach of
    // 10 gives 0 instead of wrapping round.
    old.min_x -= std::min(old.min_x, reach.horizontal);
    old.min_y -= std::min(old.min_y, reach.vertical);
    old.max_x = std::min<std::uint64_t>(old.max_x + reach.horizontal, canvas_width);
    old.max_y = std::min<std::uint64_t>(old.max_y + reach.vertical, canvas_height);
  }
  return paint::unite(old, focused ? glow() : field);
}

std::uint8_t Button::on_click(float, float, host::Modifiers) {
  ++press_count;
  return host::kUsed;
}

void Button::set_pressed(bool on) {
  if (enabled && on != pressed) pressed = on;
}

std::uint8_t Button::on_key(const host::KeyEvent& event, host::Modifiers, text::TextRenderer&) {
  // Releases are declined, so one stroke of Enter or Space counts as one press.
  if (event.released || !event.is_named()) return host::kDeclined;
  if (event.is(host::NamedKey::enter) || event.is(host::NamedKey::space)) {
    ++press_count;
    return host::kUsed;
  }
  return host::kDeclined;
}

void Button::set_focused(bool on) {
  if (on != focused) focused = on;
}


void Button::set_hovered(bool on) {
  if (enabled && on != hovered) hovered = on;
}

std::uint32_t Button::highlight_colour() const {
  if (stateful_colour) return 0;
  const std::uint32_t f = paint::button_face_colour(*this), r = resting_colour();
  std::uint32_t tint = 0;
  // Each channel holds the face minus the resting colour modulo 256, so a wrapping add to the
  // resting colour gives the face. A face of 0x10 over a resting 0x20 yields 0xF0, and 0x20 + 0xF0
  // wraps to 0x10.
  for (int shift : {16, 8, 0}) tint |= ((((f >> shift) & 0xFF) - ((r >> shift) & 0xFF)) & 0xFF) << shift;
  return tint;
}

std::optional<paint::PixelRect> Button::highlight_rect(std::uint64_t canvas_width,
                                                       std::uint64_t canvas_height) const {
  return host::field_rect(centre_x, centre_y, width, height, canvas_width, canvas_height);
}

}  // namespace vimra::widgets
