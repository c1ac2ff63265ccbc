/*
 * Draws the diagnostics page in one of two forms: a summary with log size, timing figures, buttons
 * and a note box, or a viewer that lists log rows or the lines of one opened entry.
 * draw_diagnostics_page picks the form from app.log_viewer_open. The viewer takes its positions
 * from LogViewGeometry, and log_row_at reverses the same arithmetic to find the row under a point.
 * Both must therefore be given the same geometry and scroll. The remaining functions turn times,
 * levels, sizes and durations into text.
 */
#include "qorvat/ui/qorvat_app/render/pages/diagnostics_page.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "logging/log.hpp"
#include "qorvat/text/calendar.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;
using vimra::paint::PixelRect;

constexpr std::string_view kNoTime = "\u2014";
constexpr std::string_view kNoStep = "\u2014";

// Drops the fraction and maps negative values and NaN to 0, since converting those to an unsigned
// type is undefined.
std::size_t whole_px(float v) { return v > 0.0f ? static_cast<std::size_t>(v) : 0; }

// A log_size_of function set on the app takes the place of the logger's own figure. Both forms of
// the page get the size here.
std::uint64_t current_log_size(const QorvatApp& app) {
  return app.log_size_of ? app.log_size_of() : logging::log_size();
}

PageExtent draw_normal_page(QorvatApp& app, ControlPainter& p, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = p.canvas;
  const float b = area.body_size;
  const float start = area.column.y - area.scroll;
  TextCursor cursor{area.column.x, start, area.column.w};
  // Read once, so the usage line and the state of the submit button describe the same size even if
  // the log grows during the draw.
  const std::uint64_t size = current_log_size(app);
  draw_settings_text(cursor, canvas, p.renderer, ui_text(ui_key<17>(std::uint8_t{7})), area.title_size, theme::kInk,
                     600, area.clip);
  draw_settings_text(cursor, canvas, p.renderer, log_usage_line(size), b, theme::kMuted, 400, area.clip);
  draw_settings_text(cursor, canvas, p.renderer, last_wave_line(app.services->last_wave().get()), 0.9f * b,
                     theme::kMuted, 400, area.clip);
  draw_settings_text(cursor, canvas, p.renderer,
                     tick_profile_line(app::tick_figures(app.tick_profile.all, app.tick_profile.slowest_step)),
                     0.9f * b, theme::kMuted, 400, area.clip);
  cursor.y += 0.4f * b;

  const bool submit = log_submit_enabled(app.log_send_in_flight, app.last_log_sent_size, size);
  const std::array<PillItem, 4> buttons = {{
      {ui_text(ui_key<492>()).to_string(), page_id(area, kLogClearSlot), true, kDefaultFaces},
      {ui_text(ui_key<493>()).to_string(), page_id(area, kLogSnapshotSlot), true, kDefaultFaces},
      {ui_text(ui_key<494>()).to_string(), page_id(area, kLogSubmitSlot), submit, kDefaultFaces},
      {ui_text(ui_key<495>()).to_string(), page_id(area, kLogViewSlot), true, kDefaultFaces},
  }};
  // Text and controls use different cursor types, so y is copied into a LayoutCursor and back
  // around each control. Without the copy back, the next item would be drawn over this one.
  LayoutCursor row{cursor.x, cursor.y, cursor.width};
  pill_row(p, row, 0.9f * b, buttons, "Open Sans", host::kNoHit);
  cursor.y = row.y;

  cursor.y += 0.6f * b;
  draw_settings_text(cursor, canvas, p.renderer, ui_text(ui_key<505>()), b, theme::kMuted, 400, area.clip);
  LayoutCursor band{cursor.x, cursor.y, cursor.width};
  text_box_band(p, band, b, app.note_box, area.clip);
  cursor.y = band.y;
  cursor.y += 0.6f * b;
  // When the app has no such checkbox, nothing is drawn and no space is taken.
  if (std::optional<vimra::widgets::Checkbox>& pill = app.settings_checkbox(SettingsCheck::hard_logs)) {
    LayoutCursor at{cursor.x, cursor.y, cursor.width};
    const std::string caption = ui_text(ui_key<428>()).to_string();
    layout_text_pill(p, at, b, caption, *pill);
    cursor.y = at.y;
  }
  // start already contains the scroll, so the difference is the same at any scroll position; b
  // adds a bottom margin.
  return {cursor.y + b - start, area.column.h};
}

// The first matching state wins: an opened entry, then a load in progress, then an empty log, then
// the row count with the log size. Rows already present are thus not counted in the status while a
// loader channel exists.
std::string viewer_status(const QorvatApp& app, std::uint64_t size) {
  if (app.log_records) {
    std::string time;
    // An index past the end of log_rows, or an entry whose time cannot be formatted, leaves the
    // time blank while the line count is still shown.
    if (app.log_records->index < app.log_rows.size()) {
      time = format_log_time(app.log_rows[app.log_records->index].time).value_or(std::string());
    }
    return ui_text(ui_key<437>(time, static_cast<std::uint64_t>(app.log_records->lines.size()))).to_string();
  }
  if (app.log_loader_channel) return ui_text(ui_key<438>()).to_string();
  if (app.log_rows.empty()) return ui_text(ui_key<431>()).to_string();
  std::string line =
      ui_text(ui_key<439>(static_cast<std::uint64_t>(app.log_rows.size()), text::format_size_kib(size))).to_string();
  if (app.log_rows.size() >= kLogTrimmedFrom) line += ui_text(ui_key<440>()).view();
  return line;
}

void draw_viewer(QorvatApp& app, ControlPainter& p, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = p.canvas;
  const float s = area.unit, t = area.title_size, b = area.body_size;
  const LogViewGeometry g = log_view_geometry(area.column, area.panel, s);
  const float half = 0.5f * g.header, width = g.right - g.left;

  // The header band: the title and "Back" above, the status line below.
  p.renderer.draw(canvas, ui_text(ui_key<490>()), oxanium_style(t, theme::kInk, 600), area.clip, g.left + 0.3f * t,
                  g.top + 0.5f * half);
  const float third = width / 3.0f;
  // The button takes 0.85 of the right third with 0.075 on either side, which centres it there: a
  // width of 600 puts it 415 from the left and 170 wide.
  draw_button(p, layout_rect(g.left + 2.0f * third + 0.075f * third, g.top, 0.85f * third, half),
              ui_text(ui_key<491>()).view(), page_id(area, kLogViewSlot), kDefaultFaces);
  p.renderer.draw(canvas, viewer_status(app, current_log_size(app)), oxanium_style(b, theme::kMuted, 400), area.clip,
                  g.left + 0.3f * b, g.top + 1.5f * half);

  // The rows, under the band; a long row is cut with "…" at the column's right edge.
  const PixelRect rows_clip = vimra::paint::intersect(
      area.clip, PixelRect{area.clip.min_x, whole_px(g.top + g.header), whole_px(g.right), whole_px(g.bottom)});
  const float size = 0.62f * g.row;
  // The count must come from the same list the loop below indexes, and both choose it by whether
  // log_records is set.
  const std::size_t count = app.log_records ? app.log_records->lines.size() : app.log_rows.size();
  const RowWindow shown = log_rows_in_view(g, area.scroll, area.column.h, count);
  for (std::size_t i = shown.first; i < shown.first + shown.count; ++i) {
    const LayoutRect r = log_row_rect(g, i, area.scroll);
    // The window may hold a couple of rows more than fit, so the loop stops at the first one that
    // starts below the bottom edge.
    if (r.y > g.bottom) break;
    const float y = r.y + 0.5f * r.h;
    if (app.log_records) {
      float x = g.left;
      for (const LogSpan& span : app.log_records->lines[i]) {
        const vimra::text::TextStyle style = oxanium_style(size, span.colour, 400);
        const float span_width = p.renderer.measure(span.text, style);
        // The first span that does not fit is cut to the space left and ends the row: with the
        // right edge at 500 and x at 460, a span 60 wide is cut to 40. Later spans are not drawn.
        if (x + span_width > g.right) {
          p.renderer.draw(canvas, cut_to_width(p.renderer, span.text, style, g.right - x), style, rows_clip, x, y);
          break;
        }
        p.renderer.draw(canvas, span.text, style, rows_clip, x, y);
        x += span_width;
      }
    } else {
      const logging::LogEntry& entry = app.log_rows[i];
      const vimra::text::TextStyle style = oxanium_style(size, log_level_look(entry.level).colour, 400);
      p.renderer.draw(canvas, cut_to_width(p.renderer, log_row_text(entry), style, width), style, rows_clip, g.left, y);
    }
  }
}

}  // namespace

// A time of 0 means no time and gives nullopt, as does one the calendar cannot convert. Callers
// supply their own substitute text.
std::optional<std::string> format_log_time(std::int64_t time) {
  if (time == 0) return std::nullopt;
  // 128-bit arithmetic keeps both this subtraction and the later multiplication by 1'000'000'000
  // from overflowing.
  const __int128 since_unix = static_cast<__int128>(time) - qxd::OrvenTime::unix_epoch_ticks;
  const __int128 per_second = qxd::OrvenTime::ticks_per_second;
  __int128 seconds = since_unix / per_second, rest = since_unix % per_second;
  // Division truncates towards zero, so times before 1970 need a step down to keep the fraction
  // positive: -1.5 s divides into -1 and -0.5, which becomes -2 and +0.5.
  if (rest < 0) {
    rest += per_second;
    --seconds;
  }
  static const text::FixedOffsetCalendar utc(0);
  const auto nanos = static_cast<std::uint32_t>(rest * 1'000'000'000 / per_second);
  const std::optional<text::LocalDateTime> at = utc.local_time(static_cast<std::int64_t>(seconds), nanos);
  if (!at) return std::nullopt;
  std::string out = text::format_calendar(*at, "%m-%d %H:%M:%S");
  const std::uint32_t ms = at->nanosecond / 1'000'000;
  out += '.';
  // Writes exactly three digits, zeros included: 47 ms gives 0, 4 and 7.
  out += static_cast<char>('0' + ms / 100);
  out += static_cast<char>('0' + ms / 10 % 10);
  out += static_cast<char>('0' + ms % 10);
  return out;
}

LogLevelLook log_level_look(std::optional<std::uint8_t> level) {
  // A missing level becomes 255, which falls to the default together with unknown levels.
  switch (level.value_or(255)) {
    case 0: return {"T", theme::kMuted};
    case 1: return {"D", theme::kMuted};
    case 2: return {"I", theme::kInk};
    case 3: return {"W", theme::kActionText};
    case 4: return {"E", theme::kEmphasis};
    default: return {"?", theme::kMuted};
  }
}

std::string log_row_text(const logging::LogEntry& entry) {
  std::string out = format_log_time(entry.time).value_or(std::string(kNoTime));
  out += ' ';
  out += log_level_look(entry.level).letter;
  out += "  ";
  out += entry.text;
  return out;
}

// The product is formed in 128 bits so that size * 100 cannot wrap. The percentage is rounded down
// and may exceed 100: a size of one and a half capacities gives 150. It saturates at the 32-bit
// maximum.
std::string log_usage_line(std::uint64_t size) {
  const unsigned __int128 percent = static_cast<unsigned __int128>(size) * 100 / kLogCapacity;
  const auto shown = static_cast<std::uint32_t>(std::min<unsigned __int128>(percent, UINT32_MAX));
  return ui_text(ui_key<441>(format_size_text(size), format_size_text(kLogCapacity), shown)).to_string();
}

std::string last_wave_line(const std::optional<wave::WaveSummary>& last) {
  // A summary with a link time of 0 is treated like no summary at all.
  if (!last || last->link_ms == 0) return ui_text(ui_key<168>()).to_string();
  return ui_text(ui_key<167>(text::format_duration_ms(last->link_ms), text::format_u64_in_base(last->windows_lost),
                             text::format_u64_in_base(last->buffer_depth)))
      .to_string();
}

// Negative durations count as 0. Base 10 keeps one decimal, cut and not rounded: 12345 us gives
// 12345 / 1000 = 12 and 12345 / 100 % 10 = 3, so "12.3 ms". Other bases pass on whole
// milliseconds, here 12, capped at the 32-bit maximum.
std::string tick_duration_text(std::chrono::microseconds d) {
  const std::int64_t us = std::max<std::int64_t>(d.count(), 0);
  if (text::display_base() == 10) {
    return std::to_string(us / 1000) + "." + std::to_string(us / 100 % 10) + " ms";
  }
  return text::format_duration_ms(static_cast<std::uint32_t>(std::min<std::int64_t>(us / 1000, UINT32_MAX)));
}

std::string tick_profile_line(const app::TickFigures& figures) {
  const std::string step = figures.slowest_step.empty() ? std::string(kNoStep) : figures.slowest_step;
  return ui_text(ui_key<638>(tick_duration_text(figures.p50), tick_duration_text(figures.p99),
                             tick_duration_text(figures.max), step))
      .to_string();
}

// An empty last_sent differs from every size, so a first send is allowed. After a send the button
// stays off until the log size changes in either direction.
bool log_submit_enabled(bool send_in_flight, std::optional<std::uint64_t> last_sent, std::uint64_t size) {
  return !send_in_flight && last_sent != size;
}

// The rows reach down to the panel's bottom edge, not the column's. The header of 2.5 units is as
// high as four rows of 0.625.
LogViewGeometry log_view_geometry(const SettingsRect& column, const SettingsRect& panel, float unit) noexcept {
  return {column.x, column.x + column.w, column.y, panel.y + panel.h, 2.5f * unit, 0.625f * unit};
}

LogViewGeometry log_view_geometry(const SettingsLayout& layout) noexcept {
  return log_view_geometry(layout.content, layout.panel, layout.unit);
}

// The rectangle is not clipped: scrolled rows can lie behind the header or above it, so the caller
// has to clip.
LayoutRect log_row_rect(const LogViewGeometry& g, std::size_t i, float scroll) noexcept {
  return layout_rect(g.left, g.top + g.header + static_cast<float>(i) * g.row - scroll, g.right - g.left, g.row);
}

// Left and top edges belong to the list, right and bottom do not. With top 100, header 40, row 10
// and scroll 25, a point at y = 162 gives (162 - 140 + 25) / 10 = 4.7, so row 4. The negated
// comparisons also turn NaN away.
std::optional<std::size_t> log_row_at(const LogViewGeometry& g, float x, float y, float scroll,
                                       std::size_t count) noexcept {
  const float first = g.top + g.header;
  if (!(x >= g.left && x < g.right && y >= first && y < g.bottom) || !(g.row > 0.0f)) return std::nullopt;
  const float at = std::floor((y - first + scroll) / g.row);
  // The range is checked while the value is still a float, before the cast to an unsigned index.
  if (!(at >= 0.0f) || at >= static_cast<float>(count)) return std::nullopt;
  return static_cast<std::size_t>(at);
}

// Returns a start and a length whose sum does not exceed count, which the viewer relies on when
// indexing. With row 10, scroll 25, visible 100 and count 50 it gives 2 and 12; with count 8, 2
// and 6. A scroll past the last row gives an empty window.
RowWindow log_rows_in_view(const LogViewGeometry& g, float scroll, float visible, std::size_t count) noexcept {
  if (!(g.row > 0.0f) || count == 0) return {};
  const float first = std::floor(std::max(scroll, 0.0f) / g.row);
  if (first >= static_cast<float>(count)) return {count, 0};
  const auto from = static_cast<std::size_t>(first);
  // The two extra rows cover those cut off at the upper and lower edges.
  const float most = std::ceil(std::max(visible, 0.0f) / g.row) + 2.0f;
  const std::size_t n = std::min(count - from, most < static_cast<float>(count) ? static_cast<std::size_t>(most) : count);
  return {from, n};
}

// The viewer returns nullopt in place of an extent, so callers must handle a page that reports no
// content height.
std::optional<PageExtent> draw_diagnostics_page(QorvatApp& app, const vimra::paint::Canvas& target,
                                                vimra::text::TextRenderer& renderer, host::HitMask* mask,
                                                const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  ControlPainter p{canvas, renderer, mask, app.focus.value_or(host::kNoHit), area.pressed};
  if (!app.log_viewer_open) return draw_normal_page(app, p, area);
  draw_viewer(app, p, area);
  return std::nullopt;
}

}  // namespace qorvat::ui
