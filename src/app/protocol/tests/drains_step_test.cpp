// The pump's drains: a query answer's handling timed one answer at a time, the
// answers of both workers taken before any is applied.

#include <gtest/gtest.h>

#include "add_friend_fixture.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class DrainsStep : public AddFriendFixture {};

TEST_F(DrainsStep, AQueryAnswerHandledIn50msIsNotReportedAnd51msIs) {
  struct Case {
    int ms;
    bool reported;
  };
  for (const Case c : {Case{50, false}, Case{51, true}}) {
    SCOPED_TRACE(c.ms);
    logging::clear_log();
    app->step_times.clear();
    // The handler only moves the test clock, so the measured time is exactly `c.ms`. The report
    // starts above 50 ms, not at it.
    timed_apply(*app, "on_query_result", [&] { clock.advance(std::chrono::milliseconds(c.ms)); });
    const auto lines = testing::log_lines_starting("PERF: on_query_result took");
    if (c.reported) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], "PERF: on_query_result took 51ms (UI thread)");
    } else {
      EXPECT_TRUE(lines.empty());
    }
    // The time is kept whether or not it was long enough to be logged.
    ASSERT_EQ(app->step_times.size(), 1u);
    EXPECT_EQ(app->step_times[0].label, "on_query_result");
    EXPECT_FLOAT_EQ(app->step_times[0].ms, static_cast<float>(c.ms));
  }
}

TEST_F(DrainsStep, QueryAnswersAreAppliedEachAskingForARedrawAndTimed) {
  app->handle_reply_awaited = true;
  ASSERT_TRUE(worker->answers.send(network::Failed{"service unreachable"}));
  ASSERT_TRUE(worker->answers.send(network::Failed{"service unreachable"}));
  // Cleared after the setup, so a redraw asked for below comes from the drain.
  app->redraw_asks.clear();
  EXPECT_TRUE(pump_drains(*app));
  // A failed answer ends the wait for a reply just as a successful one would.
  EXPECT_FALSE(app->handle_reply_awaited);
  // Both answers are applied in a single call, each with its own line.
  EXPECT_EQ(testing::log_lines_starting("QUERY: result AttestFailed").size(), 2u);
  EXPECT_NE(std::ranges::find(app->redraw_asks, redraw_code::kQueryResult), app->redraw_asks.end());
  const auto timed = std::ranges::count_if(app->step_times, [](const StepTime& t) { return t.label == "on_query_result"; });
  EXPECT_GE(timed, 1);
}

TEST_F(DrainsStep, NothingWaitingChangesNothing) {
  app->redraw_asks.clear();
  // False tells the caller that no answer was taken.
  EXPECT_FALSE(pump_drains(*app));
  EXPECT_TRUE(app->redraw_asks.empty());
}

}  // namespace
}  // namespace qorvat::ui
