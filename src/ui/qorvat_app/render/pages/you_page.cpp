/*
 * Draws the profile page as a scrolled list of equally tall rows, rebuilt from the app's profile
 * rows on each call. A row's position follows from its index alone, and its kind decides what is
 * painted. Rows in view paint their text boxes and controls into the hit mask; rows out of view
 * have the rectangles of their boxes emptied instead. The boxes belong to the app and are changed
 * by drawing.
 */
#include "qorvat/ui/qorvat_app/render/pages/you_page.hpp"

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

// A scrolled-away box keeps no rectangle, so nothing can press it; the
// placement gives it back when it comes into view.
void hide(vimra::widgets::TextBox& box) { box.set_rect(box.centre_x, box.centre_y, 0, 0); }

// Covers the same kinds that paint a text box in draw_you_page. A new kind with a box needs a case
// here too, or its old rectangle would stay pressable after scrolling away.
void hide_item(QorvatApp& app, const ProfileItem& item) {
  switch (item.kind) {
    case ProfileItemKind::value: hide(app.profile_rows[item.index].box); break;
    case ProfileItemKind::caption:
      if (auto& label = app.profile_rows[item.index].label_box) hide(*label);
      break;
    case ProfileItemKind::tail_2:
      if (app.custom_field_box) hide(*app.custom_field_box);
      break;
    default: break;
  }
}

void paint_box(vimra::widgets::TextBox& box, vimra::text::TextRenderer& renderer, const vimra::paint::Canvas& canvas,
               const vimra::paint::PixelRect& clip, host::HitMask* mask) {
  box.paint(renderer, canvas, clip, mask, box.id);
}

}  // namespace

void draw_you_page(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                   host::HitMask* mask, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  const float s = area.unit, t = area.title_size, b = area.body_size;
  const float x = area.column.x, ct = area.column.y, cb = area.column.y + area.column.h;
  // The width is 0.88 of the panel, cut at the panel's right edge and never negative. With a panel
  // at 0, 1000 wide, and x 200, the limit is 1000 and cw is 800.
  const float cw = std::max(0.0f, std::min(area.panel.x + area.panel.w, x + 0.88f * area.panel.w) - x);
  const float rh = 1.25f * s, lx = x + 0.3f * t, vx = x + cw / 3.0f;
  const vimra::paint::PixelRect texts = column_clip(area);
  const vimra::paint::PixelRect& boxes = area.clip;
  const std::string hint = ui_text(ui_key<521>()).to_string();
  // Tag 0 gives the text before the first line break, any other tag the rest, which is empty
  // without a break. The views point into hint, so hint must outlive them.
  const auto hint_line = [&hint](std::size_t tag) -> std::string_view {
    const std::size_t cut = hint.find('\n');
    if (tag == 0) return std::string_view(hint).substr(0, cut);
    return cut == std::string::npos ? std::string_view() : std::string_view(hint).substr(cut + 1);
  };

  const std::vector<ProfileItem> items = build_profile_items(app.profile_rows);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ProfileItem& item = items[i];
    const float yi = ct - area.scroll + static_cast<float>(i) * rh;
    // Both comparisons are strict, so a row that merely touches an edge counts as hidden. With ct
    // 100 and rh 50, a row at 50 is out and one at 51 is in.
    if (!(yi < cb && yi + rh > ct)) {
      hide_item(app, item);
      continue;
    }
    switch (item.kind) {
      case ProfileItemKind::heading:
        // A category without a label is shown under its raw name.
        renderer.draw(canvas, profile_category_label(item.category).value_or(std::string(item.category)),
                      oxanium_style(t, theme::kInk, 600), texts, lx, yi + 0.5f * rh);
        break;
      case ProfileItemKind::column:
        if (const std::string_view line = hint_line(item.index); !line.empty()) {
          renderer.draw(canvas, line, oxanium_style(0.8f * b, theme::kMuted, 400), texts, lx, yi + 0.5f * rh);
        }
        break;
      case ProfileItemKind::caption: {
        ProfileRow& row = app.profile_rows[item.index];
        const vimra::text::TextStyle style = oxanium_style(b, theme::kMuted, 400);
        const float w = renderer.measure(row.label, style);
        renderer.draw(canvas, row.label, style, texts, vx - w / 3.0f, yi + 0.9f * s);
        if (row.label_box) paint_box(*row.label_box, renderer, canvas, boxes, mask);
        break;
      }
      case ProfileItemKind::value: {
        ProfileRow& row = app.profile_rows[item.index];
        paint_box(row.box, renderer, canvas, boxes, mask);
        if (row.share_pill) vimra::paint::paint_text_pill(*row.share_pill, canvas, texts, renderer, mask);
        // Lifted by at least one pixel, so the line falls inside its own row, not on the next.
        draw_page_separator(canvas, area, yi + rh - std::max(area.zoom, 1.0f));
        break;
      }
      case ProfileItemKind::tail_1:
        renderer.draw(canvas, ui_text(ui_key<506>()), oxanium_style(t, theme::kInk, 600), texts, lx, yi + 0.5f * rh);
        break;
      case ProfileItemKind::tail_2:
        if (app.custom_field_box) paint_box(*app.custom_field_box, renderer, canvas, boxes, mask);
        break;
      case ProfileItemKind::tail_3: {
        const host::HitId id = page_id(area, kYouAddSlot);
        // The kNoHit test stops a button without an id from matching an equally empty focus or
        // hover. Hover is then passed to the painter as focus, so both look the same.
        const bool lit = id != host::kNoHit && (app.focus == id || area.hovered == id);
        ControlPainter painter{canvas, renderer, mask, lit ? id : host::kNoHit, area.pressed};
        // The button takes 0.72 of the first 0.38 of the width and is centred in it: for cw 1000
        // it is 273.6 wide and inset by 53.2.
        const float bw = 0.72f * 0.38f * cw;
        draw_button(painter, layout_rect(x + (0.38f * cw - bw) / 2.0f, yi, bw, rh), ui_text(ui_key<15>()).view(), id,
                    kDefaultFaces);
        break;
      }
    }
  }
}

}  // namespace qorvat::ui
