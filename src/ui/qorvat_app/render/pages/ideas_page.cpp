/*
 * Draws the ideas page: heading and hint, a note box with two send buttons, then the ideas already
 * sent with their answers. The text cursor lends its place to a layout cursor for the box and the
 * buttons, and takes the new y back before more text is drawn. The ideas' text goes through
 * app.ideas_wrapped, which outlives the call, so the wrapping can be reused from one draw to the
 * next.
 */
#include "qorvat/ui/qorvat_app/render/pages/ideas_page.hpp"

#include <algorithm>
#include <array>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_tables.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

// A block wrapped once at this size and weight, then drawn where the cursor stands.
void cached_block(WrapCache& cache, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                  TextCursor& cursor, const std::string& text, float size, std::uint32_t colour, std::uint16_t weight,
                  const vimra::paint::PixelRect& clip) {
  // The wrap width is the column less 0.6 of the text size, but never under one text size: at size
  // 20 a column of 10 would give -2 and gets 20.
  const WrapCache::Lines& lines = cache.lines(renderer, text, size, weight, std::max(size, cursor.width - 0.6f * size));
  draw_wrapped_lines(cursor, canvas, renderer, lines, size, colour, weight, clip);
}

}  // namespace

PageExtent draw_ideas_page(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                           host::HitMask* mask, const SettingsPageArea& area) {
  // A copy, because target is const and cached_block takes a canvas it may change.
  vimra::paint::Canvas canvas = target;
  ControlPainter p{canvas, renderer, mask, app.focus.value_or(host::kNoHit), area.pressed};
  const float b = area.body_size, start = area.column.y - area.scroll;
  TextCursor cursor{area.column.x, start, area.column.w};
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<17>(std::uint8_t{8})), area.title_size, theme::kInk, 600,
                     area.clip);
  cursor.y += 0.4f * b;
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<496>()), b, theme::kMuted, 400, area.clip);
  cursor.y += 0.4f * b;

  LayoutCursor band{cursor.x, cursor.y, cursor.width};
  text_box_band(p, band, b, app.idea_note_box, area.clip);
  band.y += 0.4f * b;
  const std::array<PillItem, 2> sends = {{
      {ui_text(ui_key<497>()).to_string(), page_id(area, kSendIdeaSlot), true, kDefaultFaces},
      {ui_text(ui_key<498>()).to_string(), page_id(area, kSendFixSlot), true, kDefaultFaces},
  }};
  pill_row(p, band, 0.9f * b, sends, "Open Sans", host::kNoHit);
  // Without this the heading below would be drawn over the box and the buttons.
  cursor.y = band.y;

  cursor.y += 0.8f * b;
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<499>()), 1.05f * b, theme::kInk, 600, area.clip);
  if (app.my_ideas.empty()) {
    draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<500>()), b, theme::kMuted, 400, area.clip);
  }
  WrapCache& cache = app.ideas_wrapped;
  for (const IdeaLines& item : idea_lines(app.my_ideas)) {
    cursor.y += 0.3f * b;
    cached_block(cache, canvas, renderer, cursor, item.line, 0.9f * b, theme::kAccent, 600, area.clip);
    cached_block(cache, canvas, renderer, cursor, item.text, 0.95f * b, theme::kMuted, 400, area.clip);
    // An idea without an answer takes no space for one.
    if (!item.answer.empty()) {
      cached_block(cache, canvas, renderer, cursor, item.answer, 0.9f * b, theme::kInk, 400, area.clip);
    }
  }
  // One more B leaves room under the last line when scrolled to the end.
  return {cursor.y + b - start, area.column.h};
}

}  // namespace qorvat::ui
