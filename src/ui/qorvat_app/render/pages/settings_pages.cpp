/*
 * Draws two settings pages, the language list and the about page, and builds the line that reports
 * the clock's offset. Both pages begin at the column's top less the scroll, carry a running y down
 * past each piece, and return the height used together with the column's height. Parts that can be
 * pressed take their ids from page_id and are entered in the caller's hit mask. The about page and
 * its logo box work out the logo's space separately, so the two formulas have to stay equal.
 */
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/notices.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_logo/qorvat_logo.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/button.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

constexpr std::int64_t kOrvenTicksPerSecond = qxd::OrvenTime::ticks_per_second;

}  // namespace

// Ordered by the name on the button, with the language code beside it. The codes 0 to 15 each
// occur once. A row's position doubles as its hit slot in draw_language_page, so moving a row
// changes which slot stands for which language, and English has to stay at index 2 for the
// fallback in language_row_of.
const std::array<LanguageRow, 16> kLanguageRows = {{
    {"Bahasa Indonesia", 5}, {"Deutsch", 6},   {"English", 0},  {"Español", 1},
    {"Filipino", 15},        {"Français", 4},  {"Italiano", 13}, {"Kiswahili", 7},
    {"Māori", 2},            {"Polski", 14},   {"Português", 3}, {"Tiếng Việt", 8},
    {"Türkçe", 9},           {"Русский", 10},  {"Українська", 12}, {"हिन्दी", 11},
}};

// The wrap width is one unit less than the column, which leaves half a unit free on either side of
// centred text.
CentredLayout centred_layout(const SettingsPageArea& area) {
  const float unit = 1.25f * area.unit;
  return {unit, area.column.x + 0.5f * area.column.w, area.column.w - unit,
          oxanium_style(0.75f * area.body_size, theme::kMuted, 400)};
}

// Centres the logo in a space that scales with the canvas height and shrinks with the column's
// share of the width. With a canvas 910 high and a column half as wide as the canvas, room is
// 14.25 * 40 * 0.5 = 285, so the logo is 71 high after flooring and at most 427.5 wide before it.
LogoBox about_logo_box(const SettingsPageArea& area) {
  // A canvas without width counts as fully covered by the column, which avoids dividing by zero.
  const float share = area.canvas_width > 0.0f ? std::min(area.column.w / area.canvas_width, 1.0f) : 1.0f;
  const float room = 14.25f * (area.canvas_height / 22.75f) * share;
  const float width = std::min(area.column.w, 1.5f * room), height = 0.25f * room;
  const float centre_x = area.column.x + 0.5f * area.column.w;
  const float centre_y = area.column.y - area.scroll + 0.5f * room;
  // Floor rather than a plain cast, because scrolling can push the edges below zero: -0.5 has to
  // become -1, where a cast would give 0 and make the logo stick for a pixel at the canvas edge.
  const auto whole = [](float v) { return static_cast<std::int64_t>(std::floor(v)); };
  return {whole(centre_x - 0.5f * width), whole(centre_x + 0.5f * width), whole(centre_y - 0.5f * height),
          whole(height), static_cast<std::int64_t>(area.clip.min_y), static_cast<std::int64_t>(area.clip.max_y)};
}

// Codes of 16 and above are shown as language 0, so 200 selects row 2, English. The table covers 0
// to 15, which means the loop finds a row for whatever is left.
std::size_t language_row_of(std::uint8_t language) noexcept {
  const std::uint8_t shown = language < 16 ? language : 0;
  for (std::size_t r = 0; r < kLanguageRows.size(); ++r) {
    if (kLanguageRows[r].language == shown) return r;
  }
  return 2;
}

// The product is formed in 128 bits, since ticks * 1000 would overflow 64 bits for spans beyond
// roughly 75 days. The division truncates toward zero, so anything shorter than a millisecond
// becomes 0 on both sides of zero.
std::int64_t ticks_to_ms(std::int64_t ticks) noexcept {
  return static_cast<std::int64_t>(static_cast<__int128>(ticks) * 1000 / kOrvenTicksPerSecond);
}

std::string about_clock_line(const std::optional<ClockOffset>& offset) {
  if (!offset) return ui_text(ui_key<614>()).to_string();
  const __int128 scaled = static_cast<__int128>(offset->offset) * 1000;
  // Minus appears only from a full millisecond downwards, which keeps "-0" off the page. At
  // 1,420,407,826 ticks a second, -1,420,407 ticks gives "+" with 0, and -1,420,408 gives "-" with
  // 1.
  const char* sign = scaled < -(kOrvenTicksPerSecond - 1) ? "-" : "+";
  // Negating in unsigned arithmetic stays defined even for the smallest 64-bit value, whose
  // positive counterpart does not fit in a signed one.
  const auto magnitude = [](std::int64_t ms) {
    return ms < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
  };
  const std::uint64_t off = magnitude(ticks_to_ms(offset->offset));
  const std::uint64_t spread = magnitude(ticks_to_ms(offset->uncertainty));
  const bool hex = text::display_base() == 16;
  // The sign is added outside this helper, so the uncertainty is printed without one.
  const auto shown = [hex](std::uint64_t ms) {
    return hex ? text::format_ms_hex(ms) + " s" : text::format_u64_in_base(ms) + " ms";
  };
  const std::string first = sign + shown(off);
  const std::string second = shown(spread);
  return ui_text(ui_key<613>(first, second)).to_string();
}

// Each row is 2.6 body sizes high with a gap of half a body size below it, the last row included,
// so the returned height ends with that gap.
PageExtent draw_language_page(const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                              host::HitMask* mask, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  const float b = area.body_size, w = area.column.w;
  const float start = area.column.y - area.scroll;
  TextCursor cursor{area.column.x, start, w};
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<622>()), area.title_size, theme::kInk, 600, area.clip);
  cursor.y += 0.8f * b;
  const std::size_t current = language_row_of(text::interface_language());
  const float row = 2.6f * b;
  // Six tenths of the column, raised to ten body sizes, then capped so that 0.3 body sizes stay
  // free at both sides. The cap is applied last and wins in a narrow column: with b = 10 and w =
  // 90, 54 is raised to 100 and then cut to 84.
  const float width = std::min(std::max(0.6f * w, 10.0f * b), w - 0.6f * b);
  for (std::size_t r = 0; r < kLanguageRows.size(); ++r) {
    vimra::widgets::ImmediateButton button{.left = area.column.x + 0.3f * b,
                                           .top = cursor.y + 0.08f * row,
                                           .width = width,
                                           .height = 0.84f * row,
                                           .label = kLanguageRows[r].label,
                                           .family = "Oxanium"};
    // The slot is the row's index, not the language code, so whoever handles the press has to go
    // through kLanguageRows to get the language.
    button.id = page_id(area, static_cast<host::HitId>(r));
    // Without the kNoHit test, a button that has no id would light up whenever nothing is hovered,
    // as the two values would be equal.
    button.hovered = button.id != host::kNoHit && button.id == area.hovered;
    button.pressed = button.id != host::kNoHit && button.id == area.pressed;
    if (r == current) {
      button.custom_present = true;
      button.custom_colour = theme::kActionButton.face;
      button.pressed_colour = theme::kActionButton.second;
    }
    vimra::widgets::paint_immediate_button(canvas, renderer, mask, button);
    cursor.y += row + 0.5f * b;
  }
  return {cursor.y - start, area.column.h};
}

PageExtent draw_about_page(const QorvatApp& app, const vimra::paint::Canvas& target,
                           vimra::text::TextRenderer& renderer, host::HitMask* mask, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  const CentredLayout layout = centred_layout(area);
  const float b = area.body_size, unit = layout.unit, centre = layout.centre, wrap = layout.wrap;
  const float share = area.canvas_width > 0.0f ? std::min(area.column.w / area.canvas_width, 1.0f) : 1.0f;
  // Must match the room in about_logo_box, or the headings below would run into the logo or drift
  // away from it.
  const float room = 14.25f * (area.canvas_height / 22.75f) * share;
  draw_logo(canvas, renderer, about_logo_box(area));
  float y = area.column.y - area.scroll + 0.4f * unit + room;
  // Draws one line centred in a band one unit high and moves y past it. It captures y by
  // reference, so its calls and the paragraph calls between them have to stay in reading order.
  const auto heading = [&](std::string_view text, std::uint32_t colour) {
    renderer.draw_run(canvas, text, oxanium_style(b, colour, 600), area.clip, centre, y + 0.5f * unit);
    y += unit;
  };
  heading(ui_text(ui_key<602>()), theme::kAccent);
  heading(ui_text(ui_key<603>()), theme::kAccent);
  y = draw_centred_paragraph(canvas, renderer, ui_text(ui_key<604>()), oxanium_style(0.8f * b, theme::kMuted, 400),
                             area.clip, y, 0.8f * unit, centre, wrap);

  // The link, in the colour of links in message text (the web addresses'
  // highlight is too dark to read on the backdrop), and its hit rectangle.
  const host::HitId link = page_id(area, kAboutLinkSlot);
  const bool over = link != host::kNoHit && link == area.hovered;
  const vimra::text::TextStyle link_style = oxanium_style(1.15f * b, theme::kLive, over ? 700 : 500);
  renderer.draw_run(canvas, kPrincipleAddress, link_style, area.clip, centre, y + 0.6f * unit);
  // Measured with the style actually drawn, so the hit rectangle follows the heavier weight the
  // link takes while hovered.
  const float half = 0.5f * renderer.measure(kPrincipleAddress, link_style);
  mark_in_clip(mask, area.clip, centre - half - 0.4f * b, y, centre + half + 0.4f * b, y + 1.2f * unit, link);

  // The principles.
  const vimra::text::TextStyle& caption = layout.caption;
  // The body starts 2.7 units below the link's top, which is 1.5 units clear of the link's hit
  // rectangle.
  y = draw_centred_body(canvas, renderer, ui_text(ui_key<605>()), centre, wrap, y + 1.4f * unit + 1.3f * unit, unit,
                        0.4f * unit, caption, area.clip);
  const std::array<std::pair<text::UiTextKey, text::UiTextKey>, 3> sections = {{
      {ui_key<606>(), ui_key<607>()}, {ui_key<608>(), ui_key<609>()}, {ui_key<610>(), ui_key<611>()}}};
  for (const auto& [title, body] : sections) {
    heading(ui_text(title), theme::kAccent);
    y = draw_centred_body(canvas, renderer, ui_text(body), centre, wrap, y, unit, 0.4f * unit, caption, area.clip);
  }

  // The version line answers over the column's width.
  const std::string version = shown_version(app.build_version);
  renderer.draw_run(canvas, ui_text(ui_key<612>(version)), oxanium_style(b, theme::kInk, 400), area.clip, centre,
                    y + 0.5f * unit);
  mark_in_clip(mask, area.clip, area.column.x, y, area.column.x + area.column.w, y + unit,
               page_id(area, kAboutVersionSlot));
  y += unit;

  // Worked out anew on each draw, so the line follows the clock between frames.
  const std::optional<ClockOffset> offset = clock_offset(network::process_time_base(), app.clock());
  renderer.draw_run(canvas, about_clock_line(offset), oxanium_style(0.8f * b, theme::kMuted, 400), area.clip, centre,
                    y + 0.5f * unit);
  y += unit;

  if (app.about_expanded) {
    renderer.draw_run(canvas, text::dozenal_words(app.build_version.minor), oxanium_style(0.85f * b, theme::kMuted, 400),
                      area.clip, centre, y + 0.5f * unit);
    y += 1.4f * unit;
  }
  // Adding the scroll back cancels the one in the starting y, so the height does not change while
  // scrolling. One unit of space is kept below the last line.
  return {y + area.scroll - area.column.y + unit, area.column.h};
}

}  // namespace qorvat::ui
