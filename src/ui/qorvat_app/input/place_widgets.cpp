// Placement of the persistent widgets from the window size and the zoom.

#include "qorvat/ui/qorvat_app/input/place_widgets.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/launch_screen.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "vimra/paint/numeric.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::max_f32;
using vimra::paint::trunc_u32;

// ⌊v⌋ as the unsigned value the rows are counted in (negative and NaN give 0), back as a float.
float floor_u(float v) { return static_cast<float>(trunc_u32(v)); }

// cx and cy are the centre, not the top-left corner, so the left edge is cx - w / 2. Callers that
// think in edges add half the size first.
struct Rect {
  float cx, cy, w, h;
};

// The window in the terms every band uses.
struct Frame {
  float w, h, zoom;
  float margin, inner;  // M = W ÷ 8 (whole pixels) and I = W − 2M
  float k;              // the Ready and conversation unit
};

// Derives the shared measures for one placement pass. The margin uses integer division: a width of
// 1003 gives a margin of 125 and an inner width of 1003 - 250 = 753, so the remainder goes to the
// inner part.
Frame frame_of(const vimra::host::Viewport& v) {
  Frame f{};
  f.w = static_cast<float>(v.width);
  f.h = static_cast<float>(v.height);
  f.zoom = v.zoom;
  f.margin = static_cast<float>(v.width / 8);
  f.inner = static_cast<float>(v.width - 2 * (v.width / 8));
  // The harmonic mean of width and height over 32, times the zoom; it leans towards the smaller
  // side. At 1200 by 600 and zoom 1 it is 800 / 32 = 25. The guard avoids 0 / 0 for an empty
  // window.
  const float u = f.w + f.h > 0 ? 2 * f.w * f.h / (f.w + f.h) / 32 * f.zoom : 0;
  const float vv = f.h / 11;
  // A second harmonic mean, now with an eleventh of the height: for 1200 by 600, 54.5 and 25 give
  // about 34.3.
  f.k = vv + u > 0 ? 2 * vv * u / (vv + u) : 0;
  // An infinite zoom gives infinity over infinity here, which is NaN; 0 keeps it out of the
  // positions computed from k.
  if (!std::isfinite(f.k)) f.k = 0;
  return f;
}

void place(vimra::widgets::TextBox& box, const Rect& r, float size, vimra::text::TextRenderer& renderer) {
  box.set_text_size(renderer, size);
  box.set_rect(r.cx, r.cy, r.w, r.h);
}

void place(vimra::widgets::Button& b, const Rect& r, float size) {
  b.set_label_size(size);
  // set_rect is called only when the geometry changed. The comparison is exact, so even a tiny
  // move counts, and a NaN always compares as changed.
  if (b.centre_x != r.cx || b.centre_y != r.cy || b.width != r.w || b.height != r.h) b.set_rect(r.cx, r.cy, r.w, r.h);
}

// Places the handle box and its button in the Launch screen's band; the band's
// text size t, which every other box and button but the composer's two smaller
// ones takes as well.
float launch_band_widgets(QorvatApp& app, const vimra::host::Viewport& v, vimra::text::TextRenderer& renderer) {
  const LaunchBand band = launch_band(v.width, v.height, v.zoom);
  // These are offsets from the band's top: b and a bound the box, c6 and c9 the button. If b were
  // 40 and a 80, the box would be 40 tall with its centre 60 below the top, and the text size
  // would be 30.
  const float a = band.at(4.0f), b = band.at(2.0f), c6 = band.at(6.55f), c9 = band.at(9.25f);
  const float t = (a - b) * 0.75f;
  if (app.pair_words_box) {
    place(*app.pair_words_box, {band.margin + band.inner / 2, band.top + b + (a - b) / 2, band.inner, a - b}, t, renderer);
  }
  if (app.attest_button) {
    place(*app.attest_button, {band.field_left + band.field / 2, band.top + c6 + (c9 - c6) / 2, band.field, c9 - c6}, t);
  }
  return t;
}

void ready_row(QorvatApp& app, const Frame& f, float t, vimra::text::TextRenderer& renderer) {
  // Both edges are floored before subtracting, so the height is whole: k = 34 gives 340 and 289, a
  // row 51 tall centred at 314.5 before the scroll is taken off.
  const float a = floor_u(10 * f.k), bk = floor_u(8.5f * f.k);
  const float h = a - bk;
  const float cy = bk + h / 2 - static_cast<float>(app.ready_scroll);
  if (app.search_box) {
    place(*app.search_box, {f.margin + f.inner / 2, cy, f.inner, h}, t, renderer);
    // The reserve equals the add button's gap plus its side, so text stops where the button
    // begins. With h = 64 the gap is 4 and the side 56, and 60 is reserved.
    app.search_box->set_reserve(renderer, max_f32(0.0625f * h + 0.875f * h, 0));
  }
  if (app.add_button) {
    const float side = 0.875f * h;
    // The centre lies one gap and half a side (0.4375 is half of 0.875) in from the box's right
    // edge. Change these fractions together with the reserve above.
    place(*app.add_button, {f.margin + f.inner - 0.0625f * h - 0.4375f * h, cy, side, side}, t);
  }
}

// Written as a negated <= so that a NaN on either side counts as different; a plain > would be
// false and leave a NaN in place.
bool differs(float a, float b, float tolerance) { return !(std::abs(a - b) <= tolerance); }

// The bar is 1.8k tall and ends 0.8k above the window's bottom: with k = 20 it is 36 tall and its
// centre is 34 above the bottom. The compose box may grow beyond the bar, but the buttons stay on
// the bar's centre line.
void composer(QorvatApp& app, const Frame& f, float t, vimra::text::TextRenderer& renderer) {
  const float bar = 1.8f * f.k;
  const float wc = f.w - 2 * f.k;
  const float ym = f.h - 0.8f * f.k - bar / 2;
  const float g = 0.0625f * bar, q = 0.875f * bar;
  std::size_t buttons = 2;
  if (app.compose_box) {
    vimra::widgets::MultiTextBox& box = *app.compose_box;
    if (differs(box.text_size, t, 0.01f)) box.set_text_size(renderer, t);
    const float pitch = 1.4f * box.text_size, inset = 0.9f * box.text_size;
    const float lines = static_cast<float>(box.line_starts.size());
    const float low = pitch + inset;
    // The box grows with its lines, from one line up to a third of the window. At text size 20,
    // three lines need 18 + 3 * 28 = 102. The max_f32 keeps the upper bound from falling below the
    // lower one, which std::clamp requires.
    const float height = std::clamp(inset + pitch * lines, low, max_f32(f.h / 3, low));
    // Differences of up to half a pixel keep the present value, so rounding alone does not shift
    // the box.
    const float w = differs(box.width, wc, 0.5f) ? wc : box.width;
    const float h = differs(box.height, height, 0.5f) ? height : box.height;
    const float cx = differs(box.centre_x, f.w / 2, 0.5f) ? f.w / 2 : box.centre_x;
    // The bottom edge is pinned to the bar's bottom, so added lines extend the box upwards.
    const float target_y = ym + bar / 2 - h / 2;
    const float cy = differs(box.centre_y, target_y, 0.5f) ? target_y : box.centre_y;
    box.set_rect(cx, cy, w, h);
    // The furthest scroll is the text height less the visible part: ten lines of pitch 28 in a box
    // 80 tall with inset 18 give 280 - 62 = 218. Deleting lines can leave the old scroll beyond
    // this, hence the clamp.
    const float most = max_f32(0, pitch * lines - (box.height - inset));
    if (box.scroll < 0 || box.scroll > most) {
      box.scroll = std::clamp(box.scroll, 0.0f, most);
      box.text_stale = true;
    }
    // A third slot is counted when the text has link spans and span_mode is off. The count widens
    // the reserved space and sets the dove button's place, so both must use the same value.
    if (!box.span_mode && !compose_link_spans(app).empty()) buttons = 3;
    const float reserve = static_cast<float>(buttons) * (g + q);
    if (differs(box.reserve, reserve, 0.5f)) box.set_reserve(reserve);
  }
  const float main = f.w / 2 + wc / 2 - g - q / 2;
  if (app.blank_button_1) place(*app.blank_button_1, {main, ym, q, q}, t);
  if (app.link_button) place(*app.link_button, {main - q - g, ym, q, q}, 0.9f * t);
  if (app.dove_button) {
    // With two slots this is the same place as the link button's; with three it lies one slot
    // further left.
    place(*app.dove_button, {main - static_cast<float>(buttons - 1) * (g + q), ym, q, q}, 0.9f * t);
  }
}

// The settings screen's content column in the right panel, as the settings
// frame lays it out: the unit S, the column's left x and width, and the first
// line's y under the page's scroll.
struct SettingsColumn {
  float s, x, cw, start;
};

// For a window 1000 wide the panel starts at 1000 / 3 = 333 and is 667 wide; the column takes 88%
// of that after a 6% margin. The zoom is held to at least 0.2, so the unit does not shrink to
// nothing with it.
SettingsColumn settings_column(const QorvatApp& app, const Frame& f) {
  const float a = f.w + f.h > 0 ? 2 * f.w * f.h / (f.w + f.h) / 32 * max_f32(f.zoom, 0.2f) : 0;
  const float b = f.h / 13;
  const float s = a + b > 0 ? 2 * a * b / (a + b) : 0;
  const float hb = std::min({2.1f * s, 0.13f * f.w, 0.15f * f.h});
  const float panel_x = static_cast<float>(trunc_u32(f.w) / 3);
  const float panel_w = f.w - panel_x, panel_h = f.h - hb;
  return {s, panel_x + 0.06f * panel_w, max_f32(0.88f * panel_w, 0), hb + 0.03f * panel_h - app.settings_scroll_b};
}

void place(vimra::widgets::Checkbox& c, const Rect& r, float size) {
  c.centre_x = r.cx, c.centre_y = r.cy, c.width = r.w, c.height = r.h, c.text_size = size;
}

// The profile rows' boxes and share pills and the custom-field box, each on the
// line of its page item.
void you_page(QorvatApp& app, const Frame& f, vimra::text::TextRenderer& renderer) {
  const SettingsColumn c = settings_column(app, f);
  const float s = c.s, r = 0.58f * s, pitch = 1.25f * s;
  const std::vector<ProfileItem> items = build_profile_items(app.profile_rows);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The line comes from the item's position in the whole list, so items without a widget still
    // take up their line.
    const float y = c.start + static_cast<float>(i) * pitch;
    switch (items[i].kind) {
      case ProfileItemKind::value: {
        ProfileRow& row = app.profile_rows[items[i].index];
        const float ws = row.share_pill ? 1.1f * s : 0;
        // A share pill takes 1.1s from the column, and the box never gets narrower than s. With s
        // = 40 and a column of 400, the box is 356 wide and the pill's centre is 22 past its right
        // edge.
        const float wb = max_f32(c.cw - ws, s);
        const float mid = y + 0.44f * pitch;
        place(row.box, {c.x + wb / 2, mid, wb, 1.2f * s}, r, renderer);
        if (row.share_pill) {
          // The pill is aligned to the upper part of the box, not its middle: from the top edge at
          // mid - 0.6s it goes down half of 1.3r. With s = 40 that is mid - 24 + 15.08.
          const float pill_y = mid - 0.6f * s + 0.5f * std::min(1.3f * r, max_f32(s, r));
          place(*row.share_pill, {c.x + wb + ws / 2, pill_y, s, s}, r);
        }
        break;
      }
      case ProfileItemKind::caption:
        if (auto& label = app.profile_rows[items[i].index].label_box) {
          place(*label, {c.x + c.cw - 0.15f * c.cw, y + 0.625f * s, 0.3f * c.cw, 1.1f * s}, 0.9f * r, renderer);
        }
        break;
      case ProfileItemKind::tail_2:
        if (app.custom_field_box) {
          place(*app.custom_field_box, {c.x + c.cw / 2, y + 0.625f * s, 0.92f * c.cw, 1.2f * s}, r, renderer);
        }
        break;
      default: break;
    }
  }
}

void appearance_page(QorvatApp& app, const Frame& f) {
  const SettingsColumn c = settings_column(app, f);
  const float s = c.s, x = c.x, cw = c.cw;
  // The dropdown sits in the middle of the third line (index 2). The slider, 3.5 pitches below y2,
  // is in the middle of the sixth.
  const float pitch = 1.25f * s, y2 = c.start + 2 * pitch;
  if (app.chrome_theme_dropdown) {
    vimra::widgets::Dropdown& d = *app.chrome_theme_dropdown;
    const Rect r{x + cw / 2, y2 + pitch / 2, 0.7f * cw, s};
    // The fields are written directly, so the stale flags must be set by hand, and only on a
    // change; otherwise every pass would mark the face and label stale.
    if (d.centre_x != r.cx || d.centre_y != r.cy || d.width != r.w || d.height != r.h || d.text_size != 0.58f * s) {
      d.centre_x = r.cx, d.centre_y = r.cy, d.width = r.w, d.height = r.h, d.text_size = 0.58f * s;
      d.face_stale = d.label_stale = true;
    }
  }
  if (app.zoom_slider) {
    vimra::widgets::Slider& z = *app.zoom_slider;
    z.centre_x = x + cw / 2, z.centre_y = y2 + 3.5f * pitch, z.width = 0.8f * cw, z.height = s;
  }
}

bool can_place(const vimra::host::HostCtx& ctx) {
  return ctx.viewport.width != 0 && ctx.viewport.height != 0 && ctx.text != nullptr;
}

}  // namespace

// The Launch band goes first whatever the screen is, because it yields the text size that the next
// two steps need. Settings widgets are placed only while their page is shown. With no window area
// or renderer, the widgets keep their earlier places.
void place_widgets(QorvatApp& app, const vimra::host::HostCtx& ctx) {
  if (!can_place(ctx)) return;
  const vimra::host::Viewport& viewport = ctx.viewport;
  vimra::text::TextRenderer& renderer = *ctx.text;
  const Frame f = frame_of(viewport);
  const float t = launch_band_widgets(app, viewport, renderer);
  ready_row(app, f, t, renderer);
  composer(app, f, t, renderer);
  if (!app.screen.is(ScreenTag::settings)) return;
  if (app.screen.value == static_cast<std::uint8_t>(SettingsPage::you)) layout_profile_fields(app, ctx);
  if (app.screen.value == static_cast<std::uint8_t>(SettingsPage::appearance)) appearance_page(app, f);
}

// The layout pass runs even when nothing can be placed; only the geometry step depends on the
// window and the renderer. The check is repeated here because this function can also be called
// without place_widgets.
void layout_profile_fields(QorvatApp& app, const vimra::host::HostCtx& ctx) {
  profile_layout_pass(app);
  if (can_place(ctx)) you_page(app, frame_of(ctx.viewport), *ctx.text);
}

}  // namespace qorvat::ui
