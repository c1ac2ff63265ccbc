#pragma once
// The Diagnostics page: how full the on-device log is, the last wave, the log
// buttons, the note sent with a log and the hard-logs switch; and, while the
// log viewer is open, its header, status line and the rows in view (the
// records, or the lines of the record opened from them). The rows' geometry is
// shared with the press that opens a record.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "logging/log_reader.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "qorvat/wave/last_wave.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

// The log's capacity as the page counts it: 16 MiB.
inline constexpr std::uint64_t kLogCapacity = std::uint64_t{1} << 24;
// From this many records on, the oldest were trimmed from the view.
inline constexpr std::size_t kLogTrimmedFrom = 32'768;

// The page's id offsets in its block.
inline constexpr vimra::host::HitId kLogClearSlot = 0;
inline constexpr vimra::host::HitId kLogSnapshotSlot = 1;
inline constexpr vimra::host::HitId kLogSubmitSlot = 2;
inline constexpr vimra::host::HitId kLogViewSlot = 3;  // "View", and the viewer's "Back"

// A record time (Orven ticks) as UTC "%m-%d %H:%M:%S.mmm"; none for no time
// (0) or a time outside the calendar's range.
std::optional<std::string> format_log_time(std::int64_t time);

// The letter and colour of a record's level ("?" in the muted colour when the
// level is unknown).
struct LogLevelLook {
  std::string_view letter;
  std::uint32_t colour = 0;
};
LogLevelLook log_level_look(std::optional<std::uint8_t> level);

// A record's row: "{time} {letter}  {message}", "—" for a time it cannot show.
std::string log_row_text(const logging::LogEntry& entry);

// "On-device log · {} of {} ({}%) · self-expires …" for a log of `size` bytes.
std::string log_usage_line(std::uint64_t size);
// The last wave's line, or "no wave yet this session".
std::string last_wave_line(const std::optional<wave::WaveSummary>& last);
// The UI thread's tick profile since start: "UI ticks — p50 {} · p99 {} · max {}
// · slowest step {}", the durations in the display base ("—" for no step).
std::string tick_profile_line(const app::TickFigures& figures);
// A tick duration as the page shows it: tenths of a millisecond in base 10, the
// whole milliseconds as a duration in any other base.
std::string tick_duration_text(std::chrono::microseconds d);
// "Submit" takes a press unless a send runs or this very size was sent last.
bool log_submit_enabled(bool send_in_flight, std::optional<std::uint64_t> last_sent, std::uint64_t size);

// Where the viewer's rows lie: the column's left and right edges, its top, the
// bottom of the panel, the header band's height (2.5 × S) and a row's height
// (0.625 × S). Row i's top is top + header + i × row − scroll.
struct LogViewGeometry {
  float left = 0, right = 0, top = 0, bottom = 0;
  float header = 0, row = 0;
};
LogViewGeometry log_view_geometry(const SettingsRect& column, const SettingsRect& panel, float unit) noexcept;
LogViewGeometry log_view_geometry(const SettingsLayout& layout) noexcept;

// Row i's rectangle, scrolled by `scroll` pixels.
LayoutRect log_row_rect(const LogViewGeometry& g, std::size_t i, float scroll) noexcept;
// The row of `count` under (x, y); none outside the column, above the first
// row's place (the header band) or past the panel's bottom or the last row.
std::optional<std::size_t> log_row_at(const LogViewGeometry& g, float x, float y, float scroll,
                                       std::size_t count) noexcept;

// The rows a frame draws: from ⌊scroll ÷ row⌋, at most ⌈visible ÷ row⌉ + 2 of
// `count`.
struct RowWindow {
  std::size_t first = 0, count = 0;
};
RowWindow log_rows_in_view(const LogViewGeometry& g, float scroll, float visible, std::size_t count) noexcept;

// The page, or the viewer while it is open (which reports no height).
std::optional<PageExtent> draw_diagnostics_page(QorvatApp& app, const vimra::paint::Canvas& canvas,
                                                vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask,
                                                const SettingsPageArea& area);

}  // namespace qorvat::ui
