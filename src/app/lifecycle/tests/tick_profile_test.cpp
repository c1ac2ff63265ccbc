// The tick profile on a manual clock: the minute's summary line, the longest
// step each tick names, and the figures the Diagnostics page shows.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;

class TickProfileTest : public testing::TickTest {
 protected:
  // Makes the drain's first timed step and the pump's flows take `drain` and
  // `flows` on the next tick, then ticks.
  void slow_tick(std::chrono::microseconds drain, std::chrono::microseconds flows) {
    app->drain_steps.drains[3].run = [this, drain](AppState&, StatusCall&) { clock.advance(drain); };
    auto kept = app->pump_screen_steps.flows;
    app->pump_screen_steps.flows = [this, flows, kept](AppState& a) {
      clock.advance(flows);
      return kept && kept(a);
    };
    tick();
    app->drain_steps.drains[3].run = nullptr;
    app->pump_screen_steps.flows = kept;
  }
  // Ticks every 100 ms while the next tick falls before the minute's window is `open` old.
  void idle_until(std::chrono::milliseconds open) {
    while (clock.monotonic_now() + 100ms < *app->tick_profile.minute_start + open) {
      clock.advance(100ms);
      tick();
    }
  }
  // The tick at which the minute's window is exactly 60 s old.
  void tick_at_the_minute() {
    clock.advance(*app->tick_profile.minute_start + 60s - clock.monotonic_now());
    tick();
  }
};

TEST_F(TickProfileTest, AMinuteWithATickOverSixteenMillisecondsWritesOneSummary) {
  tick();
  const std::string drain = "drain " + std::string(app->drain_steps.drains[3].label);
  for (int i = 0; i < 10; ++i) {
    clock.advance(100ms);
    slow_tick(3ms, 0us);
  }
  clock.advance(100ms);
  slow_tick(1ms, 25'360us);
  idle_until(60s);
  EXPECT_TRUE(lines_starting("PERF: ticks").empty()) << "the window is not a minute old yet";
  const std::uint64_t ticks = app->tick_profile.minute.count() + 1;
  tick_at_the_minute();
  // About 600 ticks: ten of 3 ms, one of 26.36 ms whose flows step was longest, the rest of no time.
  EXPECT_EQ(lines_starting("PERF: ticks"),
            std::vector<std::string>{"PERF: ticks in the last minute \u2014 " + std::to_string(ticks) +
                                     " ticks, p50 0.0ms, p99 3.0ms, max 26.3ms, slowest step proto: flows"});
  EXPECT_EQ(app->tick_profile.minute.count(), 0u) << "the window restarted";

  // A quiet minute writes nothing, and a tick of exactly 16 ms is not over.
  logging::clear_log();
  clock.advance(100ms);
  slow_tick(16ms, 0us);
  idle_until(60s);
  const std::uint64_t quiet = app->tick_profile.minute.count() + 1;
  tick_at_the_minute();
  EXPECT_TRUE(lines_starting("PERF: ticks").empty());
  EXPECT_EQ(app->tick_profile.minute.count(), 0u) << "restarted again at the minute";

  // The whole run is what the Diagnostics page shows.
  const TickFigures all = tick_figures(app->tick_profile.all, app->tick_profile.slowest_step);
  EXPECT_EQ(all.max, 26'360us);
  EXPECT_EQ(all.p50, 0us);
  EXPECT_EQ(all.slowest_step, "proto: flows");
  EXPECT_EQ(app->tick_profile.all.count(), ticks + quiet);

  // A later, slower tick names its own step.
  clock.advance(100ms);
  slow_tick(40ms, 0us);
  EXPECT_EQ(tick_figures(app->tick_profile.all, app->tick_profile.slowest_step).slowest_step, drain);
}

// The longest step is a leaf: the labels that sum other steps never win, and
// the time outside the pump competes as a step of its own.
TEST_F(TickProfileTest, TheLongestStepIsNeverASumOfSteps) {
  struct Step {
    StepName name;
    float ms;
    bool through_profile;  // add_step_time, else note_tick_step
  };
  struct Case {
    std::vector<Step> steps;
    std::chrono::milliseconds whole, pump;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{{{"", "check_status_updates"}, 30, true}, {{"", "status: contact pass"}, 29, true},
        {{"status arm ", "MessageAck"}, 20, false}, {{"", "status: deferred"}, 2, true},
        {{"", "proto: clutch drains (timed)"}, 31, true}, {{"", "advance_protocol (whole)"}, 40, true}},
       40ms, 40ms, "status arm MessageAck"},
      {{{{"", "check_clutch_kem_encaps"}, 9, true}, {{"", "proto: status (timed)"}, 12, true}},
       40ms, 20ms, "tick steps outside the pump"},
      {{{{"drain ", "persist_done"}, 5, false}, {{"", "tick (whole)"}, 50, true}}, 50ms, 50ms, "drain persist_done"},
      {{}, 0ms, 0ms, "tick steps outside the pump"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    TickFields f;
    for (const Step& s : cases[i].steps) {
      if (s.through_profile) {
        add_step_time(f, s.name.name, s.ms);
      } else {
        note_tick_step(f, s.name, s.ms);
      }
    }
    const base::Clock::Monotonic t0{1s};
    count_tick_profile(f, t0, t0 + cases[i].whole, cases[i].pump);
    EXPECT_EQ(step_name_text(f.tick_profile.slowest_step), cases[i].want);
    EXPECT_TRUE(f.tick_profile.tick_step.empty()) << "reset for the next tick";
    EXPECT_EQ(f.tick_profile.all.max(), cases[i].whole);
  }
}

}  // namespace
}  // namespace qorvat::ui
