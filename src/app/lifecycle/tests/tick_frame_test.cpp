// The frame of the tick on a manual clock: the redraw answer, the tick count,
// the compose line check and the "PERF:" lines of the measurement window.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;

class TickFrame : public testing::TickTest {
 protected:
  // The spinner asks for a redraw on every tick while the screen searches.
  void keep_dirty() {
    app->screen = Screen::searching();
    app->last_screen = app->screen;
  }
  static std::size_t count_with(const std::vector<std::string>& lines, std::string_view part) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; }));
  }
};

TEST_F(TickFrame, AnIdleTickAsksForNothingAndCounts) {
  EXPECT_FALSE(tick());
  EXPECT_FALSE(tick());
  EXPECT_EQ(app->tick_count, 2u);
  EXPECT_FALSE(app->needs_redraw);
  EXPECT_FALSE(redraw_asked());
  EXPECT_TRUE(app->redraw_asks.empty());
  // The pump's steps from its first, then both wholes, the pump's first.
  ASSERT_GE(app->step_times.size(), 3u);
  EXPECT_EQ(app->step_times.front().label, "proto: presence");
  EXPECT_EQ(app->step_times.end()[-2].label, "advance_protocol (whole)");
  EXPECT_EQ(app->step_times.back().label, "tick (whole)");
}

TEST_F(TickFrame, NoPerfLineBeforeFiveSeconds) {
  keep_dirty();
  tick_for(25ms, 4975ms);
  EXPECT_TRUE(lines_starting("PERF:").empty());
  EXPECT_EQ(app->perf_ticks, 200u);
  EXPECT_EQ(app->perf_dirty_ticks, 200u);
}

TEST_F(TickFrame, AStormOverSixSecondsIsReportedOnce) {
  keep_dirty();
  tick_for(25ms, 6000ms);
  EXPECT_EQ(lines_starting("PERF:"),
            std::vector<std::string>{"PERF: redraw storm \u2014 40 ticks/s, 40 dirty/s, asked at lines [104003]"});
  // The window restarted at the storm; the step times were kept.
  EXPECT_EQ(app->perf_ticks, 40u);
  EXPECT_TRUE(app->needs_redraw);
  EXPECT_TRUE(redraw_asked());
}

TEST_F(TickFrame, TenDirtyTicksASecondGiveOneProfileAfterThirtySeconds) {
  keep_dirty();
  tick_for(100ms, 31000ms);
  const auto lines = lines_starting("PERF:");
  EXPECT_EQ(count_with(lines, "redraw storm"), 0u);
  // A manual clock: every step takes no time, so no entry reaches the table.
  EXPECT_EQ(lines, std::vector<std::string>{"PERF: tick profile \u2014 10 ticks/s, ms per tick: "});
  EXPECT_EQ(app->perf_ticks, 10u);  // 30.1 s to 31 s
  // Emptied, then refilled by the later ticks.
  ASSERT_FALSE(app->step_times.empty());
  EXPECT_EQ(app->step_times.front().label, "proto: presence");
  EXPECT_EQ(app->step_times.back().label, "tick (whole)");
}

TEST_F(TickFrame, FortyDirtyTicksASecondStormEveryFiveSecondsAndNeverProfile) {
  keep_dirty();
  tick_for(25ms, 31000ms);
  const auto lines = lines_starting("PERF:");
  EXPECT_EQ(count_with(lines, "redraw storm"), 6u);
  EXPECT_EQ(count_with(lines, "tick profile"), 0u);
}

TEST_F(TickFrame, FortyAskingPlacesKeepTheFirstThirtyTwo) {
  TickFields f;
  for (std::uint32_t code = 0; code < 40; ++code) {
    note_redraw_request(f, 1000 + code);
    note_redraw_request(f, 1000);  // already held
  }
  ASSERT_EQ(f.redraw_asks.size(), 32u);
  EXPECT_EQ(f.redraw_asks.front(), 1000u);
  EXPECT_EQ(f.redraw_asks.back(), 1031u);
}

TEST_F(TickFrame, TheProfileKeepsTheTenLargestAboveATenthOfAMillisecond) {
  TickFields f;
  static constexpr std::string_view kLabels[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  // Over 10 ticks: a 1.2 ms a tick ... l 0.1 ms, b and c equal; two entries too small.
  const float per_tick[] = {1.2f, 0.5f, 0.5f, 0.9f, 0.8f, 0.7f, 0.6f, 0.4f, 0.3f, 0.2f, 0.15f, 0.1f};
  for (std::size_t i = 0; i < 12; ++i) add_step_time(f, kLabels[i], per_tick[i] * 10.0f);
  add_step_time(f, "tiny", 0.9f);
  add_step_time(f, "a", 0.0f);  // adds to the first entry, appends nothing
  EXPECT_EQ(f.step_times.size(), 13u);
  const base::Clock::Monotonic t0{};
  f.perf_window_start = t0;
  f.perf_ticks = 9;
  count_into_window(f, t0 + 30s, false);
  EXPECT_EQ(lines_starting("PERF:"),
            std::vector<std::string>{"PERF: tick profile \u2014 0 ticks/s, ms per tick: a 1.20, d 0.90, e 0.80, "
                                     "f 0.70, g 0.60, b 0.50, c 0.50, h 0.40, i 0.30, j 0.20"});
  EXPECT_TRUE(f.step_times.empty());
  EXPECT_EQ(f.perf_ticks, 0u);
  EXPECT_EQ(f.perf_window_start, t0 + 30s);
}

TEST_F(TickFrame, SpansAreZeroWhenTheClockGoesBack) {
  const base::Clock::Monotonic t{std::chrono::seconds(10)};
  EXPECT_EQ(span_ms(t, t - 1ms), 0.0f);
  EXPECT_FLOAT_EQ(span_ms(t, t + 2s + 500us), 2000.5f);
  EXPECT_FLOAT_EQ(span_secs(t, t + 1500ms), 1.5f);
}

TEST_F(TickFrame, ACaretBlinkAloneRedrawsWithoutBeingADirtyTick) {
  app->pair_words_box.emplace(5);
  app->pair_words_box->focused = true;
  app->caret_blink.next_toggle = clock.monotonic_now();
  EXPECT_TRUE(tick());
  EXPECT_TRUE(redraw_asked());
  EXPECT_FALSE(app->needs_redraw);
  EXPECT_EQ(app->perf_dirty_ticks, 0u);
  EXPECT_TRUE(app->redraw_asks.empty());
  EXPECT_FALSE(app->pair_words_box->blink_phase);
}

TEST_F(TickFrame, AChangeOfComposeLinesAsksForARedraw) {
  app->compose_box.emplace(9);
  EXPECT_FALSE(tick());
  app->compose_box->line_starts = {0, 5, 9};
  EXPECT_TRUE(tick());
  EXPECT_TRUE(app->needs_redraw);
  EXPECT_EQ(app->compose_lines_seen, 3u);
  EXPECT_EQ(app->redraw_asks, std::vector<std::uint32_t>{redraw_code::kComposeLines});
  app->needs_redraw = false;
  EXPECT_FALSE(tick());
  app->compose_box.reset();  // no box counts as one line
  EXPECT_TRUE(tick());
  EXPECT_EQ(app->compose_lines_seen, 1u);
}

}  // namespace
}  // namespace qorvat::ui
