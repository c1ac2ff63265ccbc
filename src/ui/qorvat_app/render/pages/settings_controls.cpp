/*
 * Draws the shared controls of the settings pages (buttons, pills, text boxes, wrapped text, a
 * progress bar) and builds some of their labels. The drawing functions take a ControlPainter,
 * which carries the canvas, text renderer, hit mask and the focused and pressed ids. Those that
 * also take a LayoutCursor move its y down past what they placed, so the order of calls is the
 * order down the page. Buttons and row pills all end in paint_face, and sizes are multiples of one
 * text size the caller passes in.
 */
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/render/notices.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/button.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;
using vimra::host::HitId;
using vimra::host::kNoHit;

constexpr std::uint32_t kHeadingColour = 0xFF0F0F0Fu;
constexpr std::uint32_t kBodyColour = 0xFF7F7F7Fu;
constexpr std::uint32_t kWarningColour = 0xFF00C6AFu;

// Text wrapped to `width`, line i centred 1.25 sizes below the one before,
// the first half a line below `top`; returns the number of lines drawn.
std::size_t draw_settings_text(ControlPainter& p, std::string_view text, const vimra::text::TextStyle& style,
                               float x, float top, float width) {
  const std::vector<std::string> lines = wrap_text(p.renderer, text, style, width);
  vimra::paint::Canvas canvas = p.canvas;
  const float step = 1.25f * style.size;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    p.renderer.draw(canvas, lines[i], style, std::nullopt, x, top + (static_cast<float>(i) + 0.5f) * step);
  }
  return lines.size();
}

// Two missing ids do not count as a match. Without the first test, a control with no id would look
// focused or pressed whenever nothing is.
bool matches(HitId id, HitId other) { return id != kNoHit && id == other; }

// The caller settles the focused and pressed flags, so a pill can borrow the pressed look to show
// that it is chosen.
void paint_face(ControlPainter& p, const LayoutRect& r, std::string_view label, std::string_view family, HitId id,
                bool focused, bool pressed, bool enabled, std::optional<theme::ButtonColours> colours) {
  vimra::widgets::ImmediateButton button;
  button.left = r.x;
  button.top = r.y;
  button.width = r.w;
  button.height = r.h;
  button.label = label;
  button.family = family;
  // A disabled button is drawn but answers no press.
  button.id = enabled ? id : kNoHit;
  button.hovered = focused;
  button.pressed = pressed;
  button.enabled = enabled;
  // Colours not marked custom are ignored and the button keeps its own defaults. For custom ones,
  // second becomes the face shown while pressed.
  if (colours && colours->custom) {
    button.custom_present = true;
    button.custom_colour = colours->face;
    button.pressed_colour = colours->second;
  }
  vimra::widgets::paint_immediate_button(p.canvas, p.renderer, p.mask, button);
}

std::string decimal_size(std::uint64_t whole) { return text::format_u64_in_base(whole); }

}  // namespace

// Harmonic mean of the two sides, which leans towards the shorter one: 300 by 100 gives 150, not
// 200. A zero sum returns 0 instead of dividing by it.
float harmonic_size(float w, float h) noexcept { return w + h == 0.0f ? 0.0f : 2.0f * w * h / (w + h); }

// The fifth field is derived from w and h, so build a rect here rather than changing its sides
// afterwards, or the two fall out of step.
LayoutRect layout_rect(float x, float y, float w, float h) noexcept { return {x, y, w, h, harmonic_size(w, h)}; }

// Leaves 6% of the width free at either side and 3% of the height above and below: 1000 by 500 at
// the origin becomes 880 by 470 at (60, 15).
LayoutRect inset_panel_layout(float x, float y, float w, float h) noexcept {
  return layout_rect(x + 0.06f * w, y + 0.03f * h, 0.88f * w, 0.94f * h);
}

// Stacks eight full-width rows whose heights follow their share of the total weight. With an area
// 80 high and equal weights, each row is 10 high.
std::array<LayoutRect, 8> split_rows(const LayoutRect& area, const std::array<float, 8>& weights) noexcept {
  float total = 0;
  for (float w : weights) total += w;
  std::array<LayoutRect, 8> rows{};
  float y = area.y;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The last row takes whatever height is left, so rounding in the earlier rows cannot leave a
    // gap at the bottom. If the weights sum to 0, the first seven rows are empty and the last one
    // fills the area.
    const float h = i + 1 == rows.size() ? area.y + area.h - y : (total > 0.0f ? area.h * weights[i] / total : 0.0f);
    rows[i] = layout_rect(area.x, y, area.w, h);
    y += h;
  }
  return rows;
}

// Places a button in a band of 2.4 b, then the wrapped caption below it. With b = 10 the band is
// 24, the button 19.2 high and 2.4 below the band's top, and a one-line caption brings the total
// advance to 24 + 9 + 10.625 = 43.625.
void settings_action_button(ControlPainter& p, LayoutCursor& cursor, float b, std::string_view label, HitId base,
                            HitId offset, bool enabled, bool warning, std::string_view caption,
                            const theme::ButtonColours& colours) {
  const float g = 2.4f * b, m = 0.8f * g;
  const vimra::text::TextStyle label_style{"Open Sans", 0.5f * m, 0, 0, 1, 0, 400};
  // The button is as wide as its label plus padding, but stops 0.3 b short of either edge of the
  // column. A NaN column width falls back to the label's width.
  const float wanted = 0.4f * b + 0.8f * m + p.renderer.measure(label, label_style);
  const float room = cursor.width - 0.6f * b;
  const float width = std::isnan(room) ? wanted : std::min(wanted, room);
  const HitId id = static_cast<HitId>(base + offset);
  // paint_face drops the id of a disabled button but does not change its colours, so the disabled
  // set is picked here.
  paint_face(p, layout_rect(cursor.x + 0.3f * b, cursor.y + 0.5f * (g - m), width, m), label, "Open Sans", id,
             matches(id, p.focused), matches(id, p.pressed), enabled,
             enabled ? colours : theme::kDisabledButton);
  cursor.y += g;
  const vimra::text::TextStyle caption_style{"Oxanium", 0.85f * b, warning ? kWarningColour : kBodyColour, 0, 1, 0,
                                             static_cast<std::uint16_t>(warning ? 600 : 400)};
  const std::size_t n = draw_settings_text(p, caption, caption_style, cursor.x, cursor.y, cursor.width);
  // An empty caption still takes the height of one line, so the controls below do not jump when
  // its text comes and goes.
  cursor.y += 0.9f * b + static_cast<float>(std::max<std::size_t>(n, 1)) * 0.85f * b * 1.25f;
}

// Overwrites the label, text size and rectangle of the caller's pill and then paints it. Whatever
// else the caller has set on it is left as it was.
void layout_text_pill(ControlPainter& p, LayoutCursor& cursor, float g, std::string_view text,
                      vimra::widgets::Checkbox& pill) {
  pill.label = std::string(text);
  pill.text_size = g;
  // Whole pixels: the label's words measured one by one may add up to a hair
  // more than the caption measured at once, which would wrap a caption that fits.
  const float wanted = std::ceil(p.renderer.measure(text, {"Open Sans", g, 0, 0, 1, 0, 400})) + 2.1f * g;
  // The cap is the column width, but not less than 2.6 g: with g = 10 and a column of 20, the pill
  // may still grow to 26.
  pill.width = std::min(wanted, std::max(cursor.width, 2.6f * g));
  // wrap_pill_words takes the pill itself, so label, text size, width and a one-line height are
  // set before the call. The final height then follows from the line count: with g = 10, one line
  // gives 13 and three give 37.5.
  pill.height = 1.3f * g;
  const std::size_t n = std::max<std::size_t>(vimra::paint::wrap_pill_words(p.renderer, pill).size(), 1);
  pill.height = std::max(static_cast<float>(n) * 1.25f * g, 1.3f * g);
  pill.centre_x = cursor.x + pill.width / 2.0f;
  // The 0.7 g gap is split evenly above and below the pill. With g = 10 and one line, the band is
  // 20 and the centre lies 10 below the cursor.
  pill.centre_y = cursor.y + (0.7f * g + pill.height) / 2.0f;
  cursor.y += 0.7f * g + pill.height;
  vimra::paint::paint_text_pill(pill, p.canvas, std::nullopt, p.renderer, p.mask);
}

// The cursor moves on by the full band even when there is no box, so the layout below stays put.
// With b = 10 the band is 22 and the box 18.7 high, centred in it.
void text_box_band(ControlPainter& p, LayoutCursor& cursor, float b, std::optional<vimra::widgets::TextBox>& box,
                   const vimra::paint::PixelRect& clip) {
  const float band = 2.2f * b;
  if (box) {
    box->set_text_size(p.renderer, b);
    box->set_rect(cursor.x + cursor.width / 2.0f, cursor.y + band / 2.0f, 0.95f * cursor.width, 0.85f * band);
    box->paint(p.renderer, p.canvas, clip, p.mask, box->id);
  }
  cursor.y += band;
}

// Flows the pills from left to right and starts a new row when one does not fit. It paints
// nothing, but it does move the cursor by 2.5 h per row; an empty list leaves the cursor alone.
std::vector<LayoutRect> pill_row_layout(vimra::text::TextRenderer& renderer, LayoutCursor& cursor, float h,
                                        std::span<const PillItem> items, std::string_view family) {
  std::vector<LayoutRect> placed;
  placed.reserve(items.size());
  const float left = cursor.x + 0.3f * h, right = cursor.x + cursor.width - 0.3f * h;
  float x = left, row_top = cursor.y;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float label = renderer.measure(items[i].label, {family, h, 0, 0, 1, 0, 500});
    // A pill is capped at the width between the two margins, so even a very long label fits on a
    // row of its own.
    const float w = std::min(label + 1.6f * h + 0.4f * h, cursor.width - 0.6f * h);
    // The first pill opens a row without the fit test, which would otherwise risk leaving an empty
    // row above it.
    if (i == 0) {
      row_top = cursor.y;
      cursor.y += 2.5f * h;
    } else {
      x += 0.8f * h;
      // The gap is added before the test and dropped on a wrap, as x goes back to the left margin.
      // With h = 10, a 200 wide column at 0 and two labels 80 wide, the pills are 100 wide; the
      // second would span 111 to 211, past the limit of 197, so it starts a second row.
      if (x + w > right) {
        x = left;
        row_top = cursor.y;
        cursor.y += 2.5f * h;
      }
    }
    placed.push_back(layout_rect(x, row_top + 0.25f * h, w, 2.0f * h));
    x += w;
  }
  return placed;
}

// Returns the rectangles in the order of the items. The pressed look marks the chosen pill here,
// either through its own flag or through the selected id; p.pressed plays no part.
std::vector<LayoutRect> pill_row(ControlPainter& p, LayoutCursor& cursor, float h, std::span<const PillItem> items,
                                 std::string_view family, HitId selected) {
  std::vector<LayoutRect> placed = pill_row_layout(p.renderer, cursor, h, items, family);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PillItem& item = items[i];
    paint_face(p, placed[i], item.label, family, item.id, matches(item.id, p.focused),
               item.selected || matches(item.id, selected), item.clickable,
               item.clickable ? item.colours : theme::kDisabledButton);
  }
  return placed;
}

// Ids start one past base + offset: with base 100 and offset 10, three labels get 111, 112 and
// 113. With codes 8, 12, 16 and current 12, the selected id is 112. On duplicate codes the first
// match wins, and a label without a code still becomes a pill but cannot be the selected one.
PillOptions pill_items_from_options(std::span<const std::string> labels, std::span<const std::uint32_t> codes,
                                    std::uint32_t current, HitId base, HitId offset) {
  PillOptions out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto id = static_cast<HitId>(base + offset + i + 1);
    out.items.push_back({labels[i], id, true, theme::kActionButton});
    if (i < codes.size() && codes[i] == current && out.selected == kNoHit) out.selected = id;
  }
  return out;
}

void draw_button(ControlPainter& p, const LayoutRect& rect, std::string_view label, HitId id,
                 const theme::ButtonColours& colours) {
  paint_face(p, rect, label, "Open Sans", id, matches(id, p.focused), matches(id, p.pressed), true, colours);
}

// Unlike draw_button, this takes an enabled flag and also masks focus and press with it, so a
// disabled face shows neither even while its id is still the focused one.
void draw_face(ControlPainter& p, const LayoutRect& rect, std::string_view label, std::string_view family, HitId id,
               bool enabled, const theme::ButtonColours& colours) {
  paint_face(p, rect, label, family, id, enabled && matches(id, p.focused), enabled && matches(id, p.pressed), enabled,
             colours);
}

// The first two rows become buttons with ids base + 2 and base + 3, the third a line of text. The
// armed value 0 or 1 picks which button's text gets a true flag; when it is empty both get false.
void clear_buttons(ControlPainter& p, const std::array<LayoutRect, 3>& rows, std::optional<std::uint8_t> armed,
                   HitId base, float size, const theme::ButtonColours& colours,
                   const std::optional<vimra::paint::PixelRect>& clip) {
  // The button starts a tenth of the row in and is half as wide as the row. The 5% of height left
  // over keeps stacked buttons apart.
  const auto button_in = [](const LayoutRect& row) {
    return layout_rect(row.x + 0.1f * row.w, row.y, 0.5f * row.w, 0.95f * row.h);
  };
  draw_button(p, button_in(rows[0]), ui_text(ui_key<289>(armed == std::uint8_t{0})).view(),
              static_cast<HitId>(base + 2), colours);
  draw_button(p, button_in(rows[1]), ui_text(ui_key<290>(armed == std::uint8_t{1})).view(),
              static_cast<HitId>(base + 3), colours);
  vimra::paint::Canvas canvas = p.canvas;
  draw_fitted_label(canvas, p.renderer, {rows[2].x, rows[2].y, rows[2].w, rows[2].h}, ui_text(ui_key<291>()).view(), size,
                    kBodyColour, 400, clip);
}

// Turns the result of an update check into a label, colours and whether the button takes a press.
// Only the last return can allow a press, and only while not busy.
UpdateStatus update_status(const ManifestSlot& state, const network::UpdateVersion& running, std::string_view channel,
                           const theme::ButtonColours& colours, bool busy) {
  const theme::ButtonColours off = theme::kDisabledButton;
  if (std::holds_alternative<CheckUnsettled>(state)) return {ui_text(ui_key<415>(channel)).to_string(), off, false};
  if (std::holds_alternative<CheckFailedSlot>(state)) return {ui_text(ui_key<416>(channel)).to_string(), off, false};
  if (std::holds_alternative<NoArtefactRow>(state)) return {ui_text(ui_key<417>(channel)).to_string(), off, false};
  // std::get throws if the slot holds another alternative, so the three tests above must come
  // first, and a new alternative needs its own branch before this line.
  const network::UpdateVersion& v = std::get<network::ManifestEntry>(state).version();
  const std::string shown = shown_version(v);
  if (v == running) return {ui_text(ui_key<418>(channel, shown)).to_string(), off, false};
  // An older build is never offered: its label stays, its button takes no press.
  if (v < running) return {ui_text(ui_key<419>(channel, shown)).to_string(), off, false};
  return {ui_text(ui_key<419>(channel, shown)).to_string(), colours, !busy};
}

// Gives no width when the total is unknown or 0. The product is taken in double, so large byte
// counts cannot overflow an integer, and the result is capped at the full width if more arrives
// than announced. Width 200 with 30 of 120 received gives 50.
std::optional<float> progress_fill_width(float width, std::uint64_t received, std::optional<std::uint64_t> total) {
  if (!total || *total == 0) return std::nullopt;
  const double part = static_cast<double>(width) * static_cast<double>(received) / static_cast<double>(*total);
  return std::min(width, static_cast<float>(part));
}

// Stacks an optional header, a status line and a bar. With a known total the status depends on
// whether all bytes have arrived; without one it shows the amount received, and the bar is drawn
// with no filled part.
void update_progress(ControlPainter& p, LayoutCursor& cursor, float c, std::optional<std::string_view> header,
                     std::uint64_t received, std::optional<std::uint64_t> total) {
  const vimra::text::TextStyle style{"Oxanium", c, kHeadingColour, 0, 1, 0, 500};
  const auto block = [&](std::string_view text) {
    const std::size_t n = draw_settings_text(p, text, style, cursor.x, cursor.y, cursor.width);
    cursor.y += 0.35f * c + static_cast<float>(n) * 1.25f * c;
  };
  if (header) {
    cursor.y += 0.3f * c;
    block(*header);
  }
  std::string status;
  if (total) {
    status = received < *total ? ui_text(ui_key<421>()).to_string() : ui_text(ui_key<420>()).to_string();
  } else {
    // The shift drops the fraction, so 5.5 MiB received reads as 5 MiB.
    const std::string size =
        text::display_base() == 16 ? text::format_byte_size(received) : decimal_size(received >> 20) + " MiB";
    status = ui_text(ui_key<422>(size)).to_string();
  }
  cursor.y += 0.3f * c;
  block(status);
  // Negative values are raised to 0 before the cast, because converting a negative float to an
  // unsigned type is undefined. A bar less than one pixel high is skipped, yet the cursor still
  // moves past its place.
  const auto bar_h = static_cast<std::size_t>(std::max(0.0f, 0.36f * c));
  const auto x = static_cast<std::int64_t>(cursor.x), y = static_cast<std::int64_t>(cursor.y);
  const auto w = static_cast<std::size_t>(std::max(0.0f, cursor.width));
  if (bar_h > 0 && w > 0) {
    if (const auto fill = progress_fill_width(cursor.width, received, total)) {
      const auto fw = static_cast<std::size_t>(std::max(0.0f, *fill));
      // The filled part must go in before the full-width track: fill_rect_under paints beneath
      // what is already there, so the other order would hide the progress.
      if (fw > 0) vimra::paint::fill_rect_under(p.canvas, x, y, fw, bar_h, theme::kMark, std::nullopt);
    }
    vimra::paint::fill_rect_under(p.canvas, x, y, w, bar_h, theme::kPaper, std::nullopt);
  }
  cursor.y += 0.6f * c;
}

// In base 10, sizes below 1 MiB are cut to whole units, so 1536 bytes reads 1 KiB; from there on
// one decimal is kept, so 1572864 bytes reads 1.5 MiB. Other bases are left to format_byte_size.
std::string format_size_text(std::uint64_t bytes) {
  if (text::display_base() != 10) return text::format_byte_size(bytes);
  if (bytes < 1024) return decimal_size(bytes) + " B";
  if (bytes < (std::uint64_t{1} << 20)) return decimal_size(bytes >> 10) + " KiB";
  // The remainder is below 2^20, so multiplying by 10 cannot overflow and the shifted result is a
  // single digit from 0 to 9. It is cut, not rounded.
  const std::uint64_t rest = bytes & ((std::uint64_t{1} << 20) - 1);
  return decimal_size(bytes >> 20) + "." + decimal_size(rest * 10 >> 20) + " MiB";
}

// Matches the key exactly and returns nothing for an unknown one, leaving the fallback to the
// caller. The text numbers have a gap before the last entry, so they cannot be computed from the
// position.
std::optional<std::string> profile_category_label(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::uint16_t>, 7> kKeys = {{
      {"name", 515}, {"reach", 516}, {"place", 517}, {"personal", 518}, {"work", 519}, {"sensitive", 520}, {"custom", 522},
  }};
  for (const auto& [k, number] : kKeys) {
    if (k != key) continue;
    // The text is built with an empty argument list, so a new table entry needs a text that takes
    // no arguments.
    return ui_text(text::UiTextKey::make(number, {}).value()).to_string();
  }
  return std::nullopt;
}

}  // namespace qorvat::ui
