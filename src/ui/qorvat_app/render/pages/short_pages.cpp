/*
 * Draws three short settings pages: recovery, notifications and appearance. The first two run a
 * text cursor down the column, place their switches at it and return the height used. The
 * appearance page instead divides the panel into fixed rows, labels some of them, and paints a
 * dropdown and a slider that the app already holds. Controls are optional throughout, and one that
 * is absent is passed over.
 */
#include "qorvat/ui/qorvat_app/render/pages/short_pages.hpp"

#include <algorithm>
#include <utility>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

// The switch with its caption at the cursor, when it exists.
void switch_at(ControlPainter& p, TextCursor& cursor, float b, std::optional<vimra::widgets::Checkbox>& pill,
               std::string caption) {
  // A missing checkbox leaves the cursor where it was, so the following rows close up without a
  // gap.
  if (!pill) return;
  // The pill layout works on a cursor type of its own. Only the y it reaches is carried back; x
  // and width stay those of the text column.
  LayoutCursor at{cursor.x, cursor.y, cursor.width};
  layout_text_pill(p, at, b, caption, *pill);
  cursor.y = at.y;
}

LabelRect label_rect(const LayoutRect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

// The page title comes from key 17 with the argument 3; the notifications page passes 5 and the
// appearance page 4.
PageExtent draw_recovery_page(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                              host::HitMask* mask, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  // With nothing focused the painter receives kNoHit as the focused id.
  ControlPainter p{canvas, renderer, mask, app.focus.value_or(host::kNoHit), area.pressed};
  const float b = area.body_size, start = area.column.y - area.scroll;
  TextCursor cursor{area.column.x, start, area.column.w};
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<17>(std::uint8_t{3})), area.title_size, theme::kInk, 600,
                     area.clip);
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<384>()), b, theme::kInk, 600, area.clip);
  cursor.y += 0.4f * b;
  switch_at(p, cursor, b, app.settings_checkbox(SettingsCheck::custodian), ui_text(ui_key<385>()).to_string());
  cursor.y += 0.6f * b;
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<386>()), b, theme::kMuted, 400, area.clip);
  // Both values contain the scroll, so it cancels and the height stays the same at any scroll
  // position.
  return {cursor.y - start, area.column.h};
}

PageExtent draw_notifications_page(QorvatApp& app, const vimra::paint::Canvas& target,
                                   vimra::text::TextRenderer& renderer, host::HitMask* mask,
                                   const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  ControlPainter p{canvas, renderer, mask, app.focus.value_or(host::kNoHit), area.pressed};
  const float b = area.body_size, start = area.column.y - area.scroll;
  TextCursor cursor{area.column.x, start, area.column.w};
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<17>(std::uint8_t{5})), area.title_size, theme::kInk, 600,
                     area.clip);
  cursor.y += 0.4f * b;
  // The order here is the order on the page, and each switch moves the cursor for the next one.
  const std::array<std::pair<SettingsCheck, text::UiTextKey>, 3> switches = {{
      {SettingsCheck::chime_message, ui_key<400>()},
      {SettingsCheck::vibrate_message, ui_key<401>()},
      {SettingsCheck::edit_history, ui_key<405>()},
  }};
  for (const auto& [row, caption] : switches) {
    switch_at(p, cursor, b, app.settings_checkbox(row), ui_text(caption).to_string());
  }
  cursor.y += 0.6f * b;
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<408>()), b, theme::kMuted, 400, area.clip);
  return {cursor.y - start, area.column.h};
}

// Gives eight equal rows measured from the panel rather than the text column, each 1.25 area units
// high. For a panel 500 wide at x = 100 with a unit of 16, the box starts at x = 130, is 440 wide
// and 160 high, and so each row gets 20. The scroll is already taken off, so a control placed by
// these rows moves with the page.
std::array<LayoutRect, 8> appearance_rows(const SettingsPageArea& area) noexcept {
  const SettingsRect& panel = area.panel;
  const float row = 1.25f * area.unit;
  // The clamp keeps the width from going negative when the panel has collapsed.
  const LayoutRect box = layout_rect(panel.x + 0.06f * panel.w, panel.y + 0.03f * panel.h - area.scroll,
                                     std::max(0.88f * panel.w, 0.0f), 8.0f * row);
  std::array<float, 8> weights{};
  weights.fill(1.0f);
  return split_rows(box, weights);
}

// Unlike the two pages above it returns no extent. The captions are drawn whether or not the
// dropdown and the slider exist.
void draw_appearance_page(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                          host::HitMask* mask, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  const float b = area.body_size;
  // The open option list lies over everything the page draws.
  if (app.chrome_theme_dropdown) app.chrome_theme_dropdown->paint_options(canvas, renderer, mask);
  const std::array<LayoutRect, 8> rows = appearance_rows(area);
  draw_label(canvas, renderer, label_rect(rows[0]), ui_text(ui_key<17>(std::uint8_t{4})), area.title_size, theme::kInk,
             600, area.clip);
  // Row indices into appearance_rows, with row 0 taken by the title. Rows 2, 5 and 7 get no text
  // here, so adding a caption to one of them needs a look at what else is placed there.
  const std::array<std::pair<std::size_t, text::UiTextKey>, 4> captions = {{
      {1, ui_key<393>()}, {3, ui_key<396>()}, {4, ui_key<397>()}, {6, ui_key<398>()},
  }};
  for (const auto& [i, caption] : captions) {
    draw_label(canvas, renderer, label_rect(rows[i]), ui_text(caption), b, theme::kMuted, 400, area.clip);
  }
  if (app.chrome_theme_dropdown) app.chrome_theme_dropdown->paint(renderer, canvas, area.clip, mask);
  if (app.zoom_slider) app.zoom_slider->paint(canvas, mask, app.zoom_slider->id);
}

}  // namespace qorvat::ui
