// A tick redraws at most once a displayed frame, however many ticks ask: on the
// manual clock, with frames drawn through the application's own render.

#include <gtest/gtest.h>

#include "input_fixture.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;

class RedrawPacing : public InputTest {
 protected:
  // The spinner asks for a redraw on every tick while the screen searches, from
  // a frame after the fixture's first frame.
  void keep_dirty() {
    clock.advance(kFrameInterval);
    app->screen = Screen::searching();
    app->last_screen = app->screen;
  }
  void quiet() {
    app->screen = Screen::ready();
    app->last_screen = app->screen;
  }
};

TEST_F(RedrawPacing, TicksWithinAFrameOfTheLastDrawnHoldTheirRedrawUntilTheFrameIsOver) {
  keep_dirty();
  ASSERT_TRUE(tick());
  redraw_asked();
  const base::Clock::Monotonic drawn = clock.monotonic_now();
  frame();
  for (const auto step : {4ms, 6ms, 6ms}) {
    clock.advance(step);
    SCOPED_TRACE((clock.monotonic_now() - drawn).count());
    EXPECT_FALSE(tick());
    EXPECT_FALSE(redraw_asked());
    EXPECT_TRUE(app->needs_redraw) << "the change waits for the next frame";
    const auto wake = app->next_wake();
    ASSERT_TRUE(wake.has_value());
    EXPECT_LE(*wake, drawn + kFrameInterval) << "the loop wakes for the held redraw";
  }
  // The held redraw goes out once the frame is over, though this tick asks for nothing.
  quiet();
  clock.advance(drawn + kFrameInterval - clock.monotonic_now());
  EXPECT_TRUE(tick());
  EXPECT_TRUE(redraw_asked());
  frame();
  clock.advance(20ms);
  EXPECT_FALSE(tick()) << "nothing is held any more";
}

TEST_F(RedrawPacing, AFrameDrawnForInputShowsWhatATickHeld) {
  keep_dirty();
  ASSERT_TRUE(tick());
  frame();
  clock.advance(2ms);
  EXPECT_FALSE(tick());
  EXPECT_TRUE(app->redraw_held);
  clock.advance(2ms);
  frame();  // drawn for a key press before the frame was over
  EXPECT_FALSE(app->redraw_held);
  EXPECT_FALSE(held_redraw_due(*app).has_value());
}

// 259 ticks a second that each ask, with every asked redraw drawn at once:
// at most one redraw a displayed frame, and the storm line counts only those.
TEST_F(RedrawPacing, AStormOfAskingTicksDrawsAtMostSixtyFramesASecond) {
  keep_dirty();
  std::size_t redraws = 0;
  const base::Clock::Monotonic start = clock.monotonic_now();
  while (clock.monotonic_now() - start < 1s) {
    if (tick()) {
      ++redraws;
      frame();
    }
    clock.advance(1'000'000'000ns / 259);
  }
  EXPECT_GE(redraws, 50u);
  EXPECT_LE(redraws, 60u);
  EXPECT_LE(app->perf_dirty_ticks, 60u);
  EXPECT_GE(app->perf_ticks, 259u);
}

}  // namespace
}  // namespace qorvat::ui
