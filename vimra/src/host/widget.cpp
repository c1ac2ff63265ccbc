/*
 * Builds key events, routes a click to the widget that owns a hit id, and turns centre-based float
 * geometry into pixel rectangles. A click travels through a visitor that the walk hands to the
 * widgets, and the visitor keeps the answer. The rectangle helpers differ in rounding: plain
 * bounds truncate, while field and glow rectangles grow outward to whole pixels and stay on the
 * canvas.
 */
#include "vimra/host/widget.hpp"

#include <cmath>

#include "vimra/paint/glow.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::host {

KeyEvent KeyEvent::named(NamedKey key, bool released) {
  return named_code(static_cast<std::uint8_t>(key), released);
}

KeyEvent KeyEvent::named_code(std::uint8_t code, bool released) {
  KeyEvent e;
  e.kind = Kind::named;
  e.code = code;
  // Space is the one named key that also carries text.
  if (code == static_cast<std::uint8_t>(NamedKey::space)) e.text = " ";
  e.released = released;
  return e;
}

KeyEvent KeyEvent::character(std::string characters, bool released) {
  KeyEvent e;
  e.kind = Kind::character;
  // The copy has to come before the move on the next line, which leaves the parameter unspecified.
  e.text = characters;
  e.characters = std::move(characters);
  e.released = released;
  return e;
}

void DeliverToHitWidget::visit(Widget& widget) {
  if (widget.hit_id() != target_) return;
  PointerTarget* pointer = widget.as_pointer();
  if (pointer == nullptr) return;
  // The walk isn't stopped here, so a later widget with the same id would replace this result.
  result_ = pointer->on_click(x_, y_, modifiers_);
}

std::optional<std::uint8_t> deliver_to_hit_widget(WidgetWalk walk, HitId target, float x, float y,
                                                  Modifiers modifiers) {
  DeliverToHitWidget visitor(target, x, y, modifiers);
  walk(visitor);
  return visitor.result();
}

paint::PixelRect BasicWidget::bounds() const { return bounds_from_centre(centre_x, centre_y, width, height); }

paint::PixelRect bounds_from_centre(float cx, float cy, float w, float h) noexcept {
  const float x0 = cx - w / 2, y0 = cy - h / 2;
  const float x1 = x0 + w, y1 = y0 + h;
  // Negative edges become 0 before truncation, but nothing limits the far side to a canvas. A
  // centre of 10 and width of 5 span 7.5 to 12.5, giving 7 and 12.
  auto to_size = [](float v) { return paint::trunc_size(paint::max_f32(v, 0.0f)); };
  return {to_size(x0), to_size(y0), to_size(x1), to_size(y1)};
}

paint::PixelRect clamp_outward(float x0, float y0, float x1, float y1, std::uint64_t canvas_width,
                               std::uint64_t canvas_height) noexcept {
  const float cw = static_cast<float>(canvas_width), ch = static_cast<float>(canvas_height);
  auto edge = [](float v, float limit, bool up) {
    const float c = paint::clamp_f32(v, 0.0f, limit);
    // Near edges round down and far edges up, so partly covered pixels are included: 10.2 to 12.7
    // becomes 10 to 13.
    return paint::trunc_size(up ? std::ceil(c) : std::floor(c));
  };
  return {edge(x0, cw, false), edge(y0, ch, false), edge(x1, cw, true), edge(y1, ch, true)};
}

paint::PixelRect field_rect(float cx, float cy, float w, float h, std::uint64_t canvas_width,
                            std::uint64_t canvas_height) noexcept {
  return clamp_outward(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, canvas_width, canvas_height);
}

paint::PixelRect glow_rect(float cx, float cy, float w, float h, float s, std::uint64_t canvas_width,
                           std::uint64_t canvas_height) noexcept {
  const paint::GlowReach reach = paint::glow_reach(paint::focus_glow_decays(s));
  const float nh = static_cast<float>(reach.horizontal), nv = static_cast<float>(reach.vertical);
  const float x0 = cx - w / 2 - nh, y0 = cy - h / 2 - nv;
  // The origin already moved out by one reach, so the size grows by two to cover the opposite side
  // as well.
  const float gw = w + 2 * nh, gh = h + 2 * nv;
  return clamp_outward(x0, y0, x0 + gw, y0 + gh, canvas_width, canvas_height);
}

}  // namespace vimra::host
