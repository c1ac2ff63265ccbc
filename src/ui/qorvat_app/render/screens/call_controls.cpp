// The conversation header's call controls: the buttons that start a wave or
// a beam, or the status and buttons of a call set aside.

#include <algorithm>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/call_screen.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/squircle_controls.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;

// The second row's centre below the first, in layout units.
constexpr float kSecondRow = 1.25f;

// Carries the arguments shared by the buttons of one draw; it holds references, so it must not
// outlive that call. The unit k is also the height of each button.
struct HeaderPaint {
  vimra::paint::Canvas& canvas;
  vimra::text::TextRenderer& renderer;
  vimra::host::HitMask* mask;
  const vimra::paint::PixelRect& clip;
  float k;
  std::optional<vimra::paint::PixelRect> drawn = std::nullopt;  // every button painted
};

// `glow` is the face the button takes while hovered or pressed.
void header_button(HeaderPaint& p, std::optional<vimra::widgets::Button>& slot, const std::string& label,
                   std::optional<std::uint32_t> face, float cx, float cy, float w,
                   std::optional<std::uint32_t> glow = std::nullopt) {
  // An absent button paints nothing and leaves the returned bounds as they were.
  if (!slot) return;
  vimra::widgets::Button& b = *slot;
  if (b.label != label) b.set_label(label);
  if (b.custom_colour != face) b.set_custom_colour(face);
  // Some of these buttons are also styled by the call screen, so the glow is set on each draw; an
  // empty value clears one left from there.
  set_glow_colour(b, glow);
  const float size = 0.5f * p.k;
  if (b.label_size != size) b.set_label_size(size);
  b.set_rect(cx, cy, w, p.k);
  vimra::paint::paint_squircle_button(b, p.renderer, p.canvas, p.clip, p.mask, b.hit_id());
  // With the focus glow around it.
  p.drawn = vimra::paint::unite(p.drawn, vimra::host::bounds_from_centre(cx, cy, w + 2.0f * p.k, 3.0f * p.k));
}

}  // namespace

void set_glow_colour(vimra::widgets::Button& b, std::optional<std::uint32_t> glow) {
  if (b.hover_colour == glow && b.pressed_colour == glow) return;
  b.hover_colour = glow;
  b.pressed_colour = glow;
  // The colours are written straight into the fields, so the cached face has to be marked by hand;
  // the early return spares that when nothing changed.
  b.face_stale = true;
}

// Returns the union of the painted areas, glow included, or nothing if no button was painted. A
// call that still has its overlay open draws nothing here.
std::optional<vimra::paint::PixelRect> draw_header_call_controls(QorvatApp& app, vimra::paint::Canvas& canvas,
                                                                 vimra::text::TextRenderer& renderer,
                                                                 vimra::host::HitMask* mask,
                                                                 const vimra::paint::PixelRect& clip, float k,
                                                                 float row_y, float left) {
  HeaderPaint p{canvas, renderer, mask, clip, k};
  const auto w = static_cast<float>(canvas.width());
  const float second_row = row_y + kSecondRow * k;
  if (!app.call) {
    if (!contact_buttons_shown(app)) return std::nullopt;
    const std::optional<std::size_t> i = current_contact_index(app);
    const bool direct = i && app.contacts[*i].ip.has_value();
    // Both widths end 0.5 k from the right edge: with w = 800 and k = 20 the centre is 765 for a
    // direct contact and 745 otherwise.
    const float width = direct ? 2.5f * k : 4.5f * k;
    const std::string label = direct ? ui_text(ui_key<27>()).to_string() : ui_text(ui_key<34>()).to_string();
    header_button(p, app.wave_button, label, std::nullopt, w - 0.5f * k - width / 2.0f, row_y, width);
    header_button(p, app.beam_button, ui_text(ui_key<28>()).to_string(), std::nullopt, w - 2.625f * k, second_row,
                  2.5f * k);
    return p.drawn;
  }
  if (!app.call_overlay_set_aside) return std::nullopt;
  const std::optional<CallFacts> facts = current_call_facts(app);
  if (!facts) return std::nullopt;
  const std::optional<std::string> status = set_aside_status(*facts);
  if (!status) return std::nullopt;
  const float terminate_w = 3.0f * k;
  const float terminate_x = w - 0.5f * k - terminate_w / 2.0f;
  const vimra::text::TextStyle measure_style{"Open Sans", 0.5f * k, 0};
  // The status is as wide as its text plus padding, but stops at left. With w = 800, k = 20 and
  // left = 600 the room is 120, so a text of 150 is held to 120. The lower bound of k keeps the
  // width positive when there is no room.
  const float status_w = std::min(renderer.measure(*status, measure_style) + 2.0f * k,
                                  std::max(k, terminate_x - terminate_w / 2.0f - 0.5f * k - left));
  header_button(p, app.blank_button_2, *status, theme::kPanel, terminate_x - terminate_w / 2.0f - 0.5f * k - status_w / 2.0f,
                row_y, status_w);
  header_button(p, app.wave_reply_button, ui_text(ui_key<10>()).to_string(), theme::kCallFace, terminate_x, row_y,
                terminate_w, theme::kCallGlow);
  header_button(p, app.decline_button, ui_text(ui_key<1>()).to_string(), theme::kCallFace, terminate_x, second_row,
                terminate_w, theme::kCallGlow);
  return p.drawn;
}

// Lower edge of a second-row button without its glow: row_y = 30 and k = 20 give 65. It does not
// depend on whether any button is shown.
float header_controls_bottom(float row_y, float k) { return row_y + kSecondRow * k + 0.5f * k; }

}  // namespace qorvat::ui
