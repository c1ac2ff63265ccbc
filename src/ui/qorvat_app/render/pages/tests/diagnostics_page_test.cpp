// The Diagnostics page and its log viewer through the application's render:
// the usage and last-wave lines, when "Submit" answers, the viewer's status
// line by the first rule that applies, the rows in view with their times,
// letters and colours, the opened record's coloured spans, and a press on a
// row mapped by the same geometry the rows are drawn with.

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "qorvat/text/time_format.hpp"
#include "vimra/host/chrome_event.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/diagnostics_page.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "settings_page_testing.hpp"
#include "text_testing.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using testing::BaseScope;

// 2026-03-04 05:06:07.089 UTC in Orven ticks.
constexpr std::int64_t kMarch4 = qxd::OrvenTime::unix_epoch_ticks + std::int64_t{1'772'600'767} * qxd::OrvenTime::ticks_per_second + 126'416'297;

// Level 2 prints as "I" and is the default, so tests that don't care about levels get an ordinary
// row. A time of 0 stands for a record without a time.
logging::LogEntry entry(std::string text, std::int64_t time, std::optional<std::uint8_t> level = 2) {
  logging::LogEntry e;
  e.text = std::move(text);
  e.time = time;
  e.level = level;
  return e;
}

class DiagnosticsPage : public testing::SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    show(SettingsPage::diagnostics);
    // Reads the member when called, so a test can change log_size between frames and see the new
    // size.
    app->log_size_of = [this] { return log_size; };
  }
  // A viewer over `n` records "record {i}", one second apart.
  void open_viewer(std::size_t n) {
    // Replaces the rows but leaves an opened record and the scroll as they were; tests that need
    // those cleared do it themselves.
    app->log_viewer_open = true;
    app->log_rows.clear();
    for (std::size_t i = 0; i < n; ++i) {
      app->log_rows.push_back(entry("record " + std::to_string(i), kMarch4 + static_cast<std::int64_t>(i) * qxd::OrvenTime::ticks_per_second));
    }
  }
  // Taken from the current layout on each call, with the same function the page's row tests rely
  // on.
  LogViewGeometry geometry() const { return log_view_geometry(layout()); }
  // The drawn runs beginning with `prefix`.
  std::vector<const vimra::text::DrawnRun*> record_runs_starting(std::string_view prefix) const {
    // These pointers lead into `runs` and hold only while that vector is unchanged, so they must
    // not be kept across a frame().
    std::vector<const vimra::text::DrawnRun*> out;
    for (const auto& r : runs) {
      if (r.text.starts_with(prefix)) out.push_back(&r);
    }
    return out;
  }
  // The runs of drawn log rows (those ending in "  record {i}").
  std::vector<const vimra::text::DrawnRun*> record_runs() const {
    std::vector<const vimra::text::DrawnRun*> out;
    for (const auto& r : runs) {
      if (r.text.find("  record ") != std::string::npos) out.push_back(&r);
    }
    return out;
  }
  // Finds the first run in the lower half of the viewer's header band. The title sits above that
  // half and the rows below it, so neither is picked up. "(none)" sets a missing line apart from
  // an empty one.
  std::string status() const {
    const LogViewGeometry g = geometry();
    for (const auto& r : runs) {
      if (r.x >= g.left && r.y > g.top + 0.5f * g.header && r.y < g.top + g.header) return r.text;
    }
    return "(none)";
  }
  // A run's x is its left edge here, so three pixels further in lands on the first letters and not
  // on the border of the hit area.
  host::HitId hit_under(const vimra::text::DrawnRun& r) const { return hit_at(r.x + 3, r.y); }

  // 512 KiB of the 16 MiB capacity is 3.125 percent, which the usage line shows as 3%.
  std::uint64_t log_size = 512 * 1024;
};

TEST_F(DiagnosticsPage, TheClosedPageShowsUsageTheWaveButtonsNoteAndHardLogs) {
  frame();
  ASSERT_NE(run("Diagnostics"), nullptr);
  EXPECT_NE(run("On-device log \u00B7 512 KiB of 16.0 MiB (3%) \u00B7 self-expires 24\u201348h"), nullptr);
  EXPECT_NE(run("no wave yet this session"), nullptr);
  for (std::string_view label : {"Clear", "Snapshot", "Submit", "View"}) EXPECT_NE(run(label), nullptr) << label;
  EXPECT_EQ(hit_under(*run("View")), page_hit(kLogViewSlot));
  EXPECT_NE(run("Optional note"), nullptr);
  ASSERT_TRUE(app->note_box);
  EXPECT_GT(app->note_box->height, 1.0f) << "the note box is placed in its band";
  EXPECT_NE(run_starting("Hard logs \u2014 this device, 24h"), nullptr);

  // The note about no wave is replaced as soon as a result has been stored; the page needs no
  // other signal.
  app->services->last_wave().set({.link_ms = 1500, .windows_lost = 3, .buffer_depth = 7});
  frame();
  EXPECT_EQ(run("no wave yet this session"), nullptr) << "a wave ended in this process";
  const auto* wave = run_starting("last wave \u2014 link ");
  ASSERT_NE(wave, nullptr);
  // Only the tail is compared, which leaves the wording of the link time free.
  EXPECT_TRUE(wave->text.ends_with(" \u00B7 loss 3 of 256 \u00B7 buffer 7")) << wave->text;
}

TEST_F(DiagnosticsPage, AnyOtherBaseShowsTheCapacityAsADoublingScaleSize) {
  BaseScope dozenal(12);
  frame();
  const auto* usage = run_starting("On-device log");
  ASSERT_NE(usage, nullptr);
  // The expected size comes from the same formatter and constant, so the test follows a change of
  // capacity. The next check makes sure the decimal wording is gone.
  EXPECT_NE(usage->text.find(" of " + text::format_byte_size(kLogCapacity) + " ("), std::string::npos) << usage->text;
  EXPECT_EQ(usage->text.find("MiB"), std::string::npos);
}

TEST_F(DiagnosticsPage, SubmitAnswersOnlyWithoutASendAndForANewSize) {
  struct Case {
    bool in_flight;
    std::optional<std::uint64_t> last_sent;
    bool answers;
  };
  // The log is 512 * 1024 bytes long. A last sent size equal to that means there is nothing new,
  // and one byte less is enough to make the button answer. A send under way blocks it even if
  // nothing was sent before.
  for (const Case c : {Case{false, std::nullopt, true}, Case{true, std::nullopt, false},
                       Case{false, 512 * 1024, false}, Case{false, 512 * 1024 - 1, true}}) {
    SCOPED_TRACE(::testing::Message() << c.in_flight << " " << c.last_sent.value_or(0));
    app->log_send_in_flight = c.in_flight;
    app->last_log_sent_size = c.last_sent;
    frame();
    const auto* submit = run("Submit");
    ASSERT_NE(submit, nullptr);
    // The button stays visible in either state; what changes is whether its place in the hit mask
    // carries the slot or kNoHit.
    EXPECT_EQ(hit_under(*submit), c.answers ? page_hit(kLogSubmitSlot) : host::kNoHit);
  }
}

// Walks through the rules in one test because each state is built on the one before, so the order
// of the blocks matters.
TEST_F(DiagnosticsPage, TheStatusLineTakesTheFirstRuleThatApplies) {
  open_viewer(0);
  frame();
  EXPECT_EQ(status(), "Log is empty");
  EXPECT_TRUE(record_runs().empty());
  ASSERT_NE(run("Log"), nullptr);
  // "Back" shares its slot with the "View" button of the closed page, so one id both opens and
  // leaves the viewer.
  EXPECT_EQ(hit_under(*run("Back")), page_hit(kLogViewSlot));

  // `tx` is held to the end of the test so that the channel stays open, as it would while a loader
  // is still at work.
  auto [tx, rx] = base::channel<LoadedLog>();
  app->log_loader_channel.emplace(std::move(rx));
  frame();
  EXPECT_EQ(status(), "Decoding log\u2026");
  // Has to go before the next block, since a pending load would keep the decoding line in front of
  // the record count.
  app->log_loader_channel.reset();

  // One record below the threshold, so the single push that follows crosses it: 32767 has no
  // suffix, and 32768 adds the note about trimming.
  open_viewer(kLogTrimmedFrom - 1);
  frame();
  EXPECT_EQ(status(), "32767 records \u00B7 512 KiB \u00B7 newest at the bottom \u00B7 tap a row for its QXD");
  app->log_rows.push_back(entry("one more", kMarch4));
  frame();
  EXPECT_EQ(status(), "32768 records \u00B7 512 KiB \u00B7 newest at the bottom \u00B7 tap a row for its QXD"
                      " \u00B7 oldest trimmed");

  app->log_rows.push_back(entry("no time", 0));
  // An opened record takes precedence over the count and trimming line, although the rows are
  // still there. This one is the last row, whose time is 0, so the time between the separators is
  // empty.
  app->log_records = OpenedLogRecord{app->log_rows.size() - 1, {{{"x", theme::kInk}}}};
  frame();
  EXPECT_EQ(status(), "Record QXD \u00B7  \u00B7 1 line \u00B7 tap Back for the list") << "an empty time keeps its separators";
  app->log_records = OpenedLogRecord{0, {{{"x", theme::kInk}}, {{"y", theme::kInk}}}};
  frame();
  EXPECT_EQ(status(), "Record QXD \u00B7 03-04 05:06:07.089 \u00B7 2 lines \u00B7 tap Back for the list");
  // Deliberately one past the end. The status line has to cope with an index that no longer
  // matches a row, and with a record that has no lines.
  app->log_records = OpenedLogRecord{app->log_rows.size(), {}};
  frame();
  EXPECT_EQ(status(), "Record QXD \u00B7  \u00B7 0 lines \u00B7 tap Back for the list") << "an index past the rows has no time";
}

TEST_F(DiagnosticsPage, RowsShowTimeLetterAndMessageInTheLevelsColour) {
  struct Case {
    std::optional<std::uint8_t> level;
    std::string_view letter;
    std::uint32_t colour;
  };
  // Both a level outside 0 to 4 and a missing one give "?" in the muted colour, so unknown input
  // still yields a complete row.
  const Case cases[] = {{0, "T", theme::kMuted},      {1, "D", theme::kMuted},    {2, "I", theme::kInk},
                        {3, "W", theme::kActionText}, {4, "E", theme::kEmphasis}, {5, "?", theme::kMuted},
                        {std::nullopt, "?", theme::kMuted}};
  app->log_viewer_open = true;
  for (const Case& c : cases) app->log_rows.push_back(entry("record x", kMarch4, c.level));
  app->log_rows.push_back(entry("record untimed", 0));
  frame();
  const auto rows = record_runs();
  ASSERT_EQ(rows.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->text, "03-04 05:06:07.089 " + std::string(cases[i].letter) + "  record x");
    EXPECT_EQ(rows[i]->colour, cases[i].colour);
  }
  // An em dash takes the place of the time, and the letter follows it as usual.
  EXPECT_EQ(rows.back()->text, "\u2014 I  record untimed");
}

TEST_F(DiagnosticsPage, OnlyTheRowsInViewAreDrawnAndEachIsWhereTheGeometryPutsIt) {
  open_viewer(32'768);
  const LogViewGeometry g = geometry();
  // The second position stops halfway into record 1000 plus three pixels, so that the first row in
  // view is cut and the offsets are not whole rows.
  for (const float scroll : {0.0f, 1000.5f * g.row + 3.0f}) {
    SCOPED_TRACE(scroll);
    app->settings_scroll_b = scroll;
    frame();
    const auto rows = record_runs();
    ASSERT_FALSE(rows.empty());
    // The bound allows for a partly visible row at both ends. It is what keeps drawing independent
    // of the 32,768 records held.
    EXPECT_LE(rows.size(), static_cast<std::size_t>(std::ceil(layout().content.h / g.row)) + 2);
    for (const auto* r : rows) {
      // The index is the number after the last space of the text, which lets each run be checked
      // against the rectangle for its own record.
      const std::size_t i = std::stoul(r->text.substr(r->text.rfind(' ') + 1));
      const LayoutRect rect = log_row_rect(g, i, scroll);
      EXPECT_FLOAT_EQ(r->y, rect.y + 0.5f * rect.h);
      if (r->y < g.top + g.header || r->y >= g.bottom) continue;  // half under the band or the panel's edge
      // Drawing and pressing must agree: the point at a row's drawn centre has to map back to the
      // record shown there.
      EXPECT_EQ(log_row_at(g, r->x + 5, r->y, scroll, app->log_rows.size()), i) << r->text;
    }
  }
}

TEST_F(DiagnosticsPage, ALongRowIsCutWithAnEllipsisAtTheColumnsRightEdge) {
  app->log_viewer_open = true;
  hold_view_data();
  const LogViewGeometry g = geometry();
  // The pixel rows of the first log row, just under the header band.
  const std::size_t top = static_cast<std::size_t>(g.top + g.header), bottom = top + static_cast<std::size_t>(g.row);
  const auto right_of_column = [&] {
    std::vector<std::uint32_t> out;
    for (std::size_t y = top; y < bottom; ++y) {
      for (std::size_t x = static_cast<std::size_t>(g.right) + 1; x < viewport.width; ++x) out.push_back(pixel(x, y));
    }
    return out;
  };
  app->log_rows = {entry("short", kMarch4)};
  frame();
  // A row short enough to stay inside the column gives the reference picture of the area to its
  // right. The long row has to leave exactly the same pixels there.
  const std::vector<std::uint32_t> short_row = right_of_column();
  app->log_rows = {entry(std::string(400, 'W'), kMarch4)};
  frame();
  const auto rows = record_runs_starting("03-04 05:06:07.089 I  WWW");
  ASSERT_EQ(rows.size(), 1u) << "the long row is drawn";
  const vimra::text::DrawnRun& row = *rows.front();
  EXPECT_TRUE(row.text.ends_with("W\u2026")) << row.text;
  const vimra::text::TextStyle style{.family = "Oxanium", .size = row.size, .weight = 400};
  EXPECT_LE(row.x + renderer.measure(row.text, style), g.right) << "the cut row ends inside the column";
  EXPECT_GT(row.x + renderer.measure(row.text.substr(0, row.text.size() - 3) + "W\u2026", style), g.right)
      << "as many characters as fit";
  EXPECT_EQ(right_of_column(), short_row) << "nothing of it lies right of the column";

  // An opened record's line: the span that reaches the edge is cut, the ones after it are left out.
  app->log_records = OpenedLogRecord{0, {{{"key ", theme::kMuted}, {std::string(400, 'V'), theme::kInk}, {" end", theme::kInk}}}};
  frame();
  const auto* cut = run_starting("VVV");
  ASSERT_NE(cut, nullptr);
  EXPECT_TRUE(cut->text.ends_with("V\u2026")) << cut->text;
  EXPECT_LE(cut->x + renderer.measure(cut->text, style), g.right);
  EXPECT_EQ(run(" end"), nullptr);
  EXPECT_EQ(right_of_column(), short_row);
}

TEST_F(DiagnosticsPage, APressOnARowOpensTheRecordUnderIt) {
  open_viewer(200);
  std::vector<std::string> inspected;
  // Stands in for the inspector and notes what it was given, so the test can also tell how often
  // it was called.
  app->log_record_lines = [&inspected](const logging::LogEntry& e) {
    inspected.push_back(e.text);
    return std::vector<LogLine>{{{"decoded", theme::kInk}}};
  };
  const LogViewGeometry g = geometry();
  // A quarter of a row into record 40, so the mapping has to take the scroll's fraction into
  // account.
  app->settings_scroll_b = 40.25f * g.row;
  frame();
  const auto rows = record_runs();
  ASSERT_GT(rows.size(), 3u);
  // Copied, so that the expected row no longer depends on `runs`.
  const vimra::text::DrawnRun pressed = *rows[2];
  // The run's y is the row's centre and the row reaches half its height below it, so 0.4 of a row
  // further down is still the same record.
  EXPECT_TRUE(open_log_record_at(*app, viewport, pressed.x + 10, pressed.y + 0.4f * g.row));
  ASSERT_TRUE(app->log_records);
  EXPECT_EQ("record " + std::to_string(app->log_records->index), pressed.text.substr(pressed.text.rfind("record")));
  // Exactly one entry, so only the record under the press was decoded.
  EXPECT_EQ(inspected, std::vector<std::string>{"record " + std::to_string(app->log_records->index)});
  // The record is shown from its top, and following the newest row is switched off, so that the
  // view is not carried away to the end of the list.
  EXPECT_EQ(app->settings_scroll_b, 0.0f);
  EXPECT_FALSE(app->log_follow);
  EXPECT_FALSE(open_log_record_at(*app, viewport, pressed.x + 10, pressed.y)) << "a record is already open";

  // Closes the record first, since an open one makes every press return false and would hide what
  // the edge cases test. The scroll goes back to 0 so that record 0 is the first row.
  app->log_records.reset();
  app->settings_scroll_b = 0;
  const float first_top = g.top + g.header;
  EXPECT_FALSE(open_log_record_at(*app, viewport, g.left + 10, first_top - 1)) << "the band above the first row";
  EXPECT_FALSE(open_log_record_at(*app, viewport, g.left - 1, first_top + 1)) << "left of the column";
  EXPECT_FALSE(app->log_records);
  // One pixel below the edge that was refused above, which places the boundary between the band
  // and the first row.
  EXPECT_TRUE(open_log_record_at(*app, viewport, g.left + 10, first_top + 1));
  EXPECT_EQ(app->log_records->index, 0u);
}

TEST_F(DiagnosticsPage, OnAFullLogAPressOpensTheRecordUnderItReadableInColour) {
  open_viewer(kLogViewerCap);
  const LogViewGeometry g = geometry();
  // Gives a single row real QXD bytes with a message to look for. The inspector is left as the app
  // set it up, so this follows the full decoding path.
  qxd::QxdBuilder b;
  b.add_section_fields("log", {{"msg", qxd::QxdType::d("hi")}});
  app->log_rows[30'002].raw = b.build().value();
  app->settings_scroll_b = 30'000.0f * g.row;
  // Two and a half rows below the first, which with 30,000 rows scrolled away gives record 30,002.
  // Aiming at the middle of a row leaves room for float rounding at such a large offset.
  ASSERT_TRUE(open_log_record_at(*app, viewport, g.left + 10, g.top + g.header + 2.5f * g.row));
  ASSERT_EQ(app->log_records->index, 30'002u);
  const std::vector<LogLine>& lines = app->log_records->lines;
  ASSERT_GT(lines.size(), 2u) << "the inspector's whole report: header, checks and the section tree";
  // A set, so that its size is the number of different colours in the report.
  std::set<std::uint32_t> colours;
  bool message = false;
  for (const LogLine& line : lines) {
    for (const LogSpan& span : line) {
      colours.insert(span.colour);
      message = message || span.text.find("hi") != std::string::npos;
    }
  }
  EXPECT_TRUE(message) << "the record's message is in the report";
  EXPECT_GT(colours.size(), 2u) << "the report's spans keep their colours";
  // Opening writes one log line with the index and the number of lines, and it must be written
  // once.
  EXPECT_EQ(testing::log_lines_starting("LOGVIEW: inspecting record 30002 (" + std::to_string(lines.size()) +
                                        " line(s))")
                .size(),
            1u);
}

// Goes through the app's event handler instead of calling open_log_record_at, which covers the
// route from a pointer position to the record. No frame is needed, because rows are located from
// the layout and the scroll.
TEST_F(DiagnosticsPage, APressThroughTheChromeHookOpensTheRecordUnderIt) {
  open_viewer(12);
  app->log_record_lines = [](const logging::LogEntry& e) { return std::vector<LogLine>{{{e.text, theme::kInk}}}; };
  const LogViewGeometry g = geometry();
  vimra::host::HostCtx press_ctx;
  press_ctx.viewport = viewport;
  press_ctx.pointer_x = g.left + 10;
  press_ctx.pointer_y = g.top + g.header - 1;  // between the header and the first row
  (void)app->on_chrome_event(vimra::host::chrome_event::MouseButton{0, 0, false}, press_ctx);
  EXPECT_FALSE(app->log_records);
  // Half a row past the third row's end, so the middle of the fourth row, which is index 3.
  press_ctx.pointer_y = g.top + g.header + 3.5f * g.row;
  (void)app->on_chrome_event(vimra::host::chrome_event::MouseButton{0, 0, false}, press_ctx);
  ASSERT_TRUE(app->log_records);
  EXPECT_EQ(app->log_records->index, 3u);
  EXPECT_EQ(app->log_records->lines, (std::vector<LogLine>{{{"record 3", theme::kInk}}}));
}

TEST_F(DiagnosticsPage, WithoutAnInspectorAPressOpensNothing) {
  // An empty inspector means that there is nothing to show for a record, so a press on a valid row
  // must be refused and leave the list in place.
  app->log_record_lines = nullptr;
  open_viewer(5);
  const LogViewGeometry g = geometry();
  EXPECT_FALSE(open_log_record_at(*app, viewport, g.left + 10, g.top + g.header + 1));
  EXPECT_FALSE(app->log_records);
}

TEST_F(DiagnosticsPage, AnOpenRecordDrawsItsSpansLeftToRightInTheirColours) {
  open_viewer(3);
  // The last colour belongs to no theme entry, which shows that a span's colour is passed through
  // untouched.
  app->log_records = OpenedLogRecord{1, {{{"key ", theme::kMuted}, {"value", theme::kInk}, {" end", 0xFF123456u}}}};
  frame();
  const auto* key = run("key ");
  const auto* value = run("value");
  const auto* end = run(" end");
  ASSERT_TRUE(key && value && end);
  EXPECT_TRUE(record_runs().empty()) << "the record's lines replace the list";
  EXPECT_EQ(key->colour, theme::kMuted);
  EXPECT_EQ(value->colour, theme::kInk);
  EXPECT_EQ(end->colour, 0xFF123456u);
  EXPECT_EQ(key->x, geometry().left);
  const vimra::text::TextStyle style{.family = "Oxanium", .size = key->size, .weight = 400};
  // Each span starts where the measured width of the one before it ends, so spans carry their own
  // spaces and none are added between them.
  EXPECT_FLOAT_EQ(value->x, key->x + renderer.measure("key ", style));
  EXPECT_FLOAT_EQ(end->x, value->x + renderer.measure("value", style));
  EXPECT_EQ(key->y, end->y);
}

// Ticks counted on a manual clock: 98 of 2 ms, one of 30.5 ms and one of
// 250.7 ms whose longest step was the flows.
TEST_F(DiagnosticsPage, TheTickProfileShowsTheMedianTheNinetyNinthTheLongestAndTheSlowestStep) {
  using namespace std::chrono_literals;
  // The profile's paragraph, its wrapped lines joined by a space.
  const auto profile_text = [this] {
    // Collects the run that begins the paragraph and those directly after it with the same x and
    // size, and stops at the first that differs. It relies on the wrapped lines being drawn one
    // after another.
    std::string text;
    float x = 0, size = 0;
    for (const auto& r : runs) {
      if (text.empty() && r.text.starts_with("UI ticks")) {
        text = r.text;
        x = r.x;
        size = r.size;
      } else if (!text.empty()) {
        if (r.x != x || r.size != size) break;
        text += " " + r.text;
      }
    }
    return text;
  };
  // Starts from an empty profile, so that ticks counted earlier cannot shift the percentiles.
  app->tick_profile = {};
  BaseScope decimal(10);
  frame();
  EXPECT_TRUE(profile_text().starts_with("UI ticks \u2014 p50 0.0 ms \u00B7 p99 0.0 ms \u00B7 max 0.0 ms \u00B7 slowest step \u2014"))
      << "no tick counted yet: " << profile_text();

  base::Clock::Monotonic at{10s};
  // Notes the step first and then counts the tick it belongs to. Ticks start 100 ms apart by hand,
  // with no real time involved.
  const auto count = [&](std::chrono::microseconds took, app::StepName step, float step_ms) {
    app::note_tick_step(*app, step, step_ms);
    app::count_tick_profile(*app, at, at + took, took);
    at += 100ms;
  };
  // Together with the next two calls this makes 100 ticks, so the ninety-ninth in order of length
  // is the one of 30.5 ms, and the median is one of the 98 short ones.
  for (int i = 0; i < 98; ++i) count(2ms, {"drain ", "persist_done"}, 1.5f);
  count(30'500us, {"status arm ", "MessageAck"}, 20.0f);
  count(250'700us, {"", "proto: flows"}, 240.0f);
  frame();
  // The percentile prints 30.0 for a tick of 30.5 ms, so it is given in whole milliseconds, while
  // the maximum keeps its tenth. The slowest step is the one noted with 240 ms, not the most
  // frequent one.
  EXPECT_TRUE(profile_text().starts_with(
      "UI ticks \u2014 p50 2.0 ms \u00B7 p99 30.0 ms \u00B7 max 250.7 ms \u00B7 slowest step proto: flows"))
      << profile_text();

  // Only the base changes; the profile is the same. The maximum loses its fraction here, so 250.7
  // ms is compared as 250.
  BaseScope dozenal(12);
  frame();
  EXPECT_TRUE(profile_text().starts_with("UI ticks \u2014 p50 " + text::format_duration_ms(2) + " \u00B7 p99 " +
                                         text::format_duration_ms(30) + " \u00B7 max " +
                                         text::format_duration_ms(250) + " \u00B7 slowest step proto: flows"))
      << "other bases show whole milliseconds as durations: " << profile_text();
}

TEST(LogTime, UtcCalendarTextOrNone) {
  EXPECT_EQ(format_log_time(kMarch4), "03-04 05:06:07.089");
  EXPECT_EQ(format_log_time(0), std::nullopt);
  // One tick before the epoch belongs to the last millisecond of December. Truncating toward zero
  // would print it as the first moment of January instead.
  EXPECT_EQ(format_log_time(qxd::OrvenTime::unix_epoch_ticks - 1), "12-31 23:59:59.999") << "before 1970 floors";
}

}  // namespace
}  // namespace qorvat::ui
