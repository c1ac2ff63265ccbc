// What moves without new input, tick by tick on a manual clock: the spinner,
// the hue drift, lists springing back, compose box momentum, the wheel feed and
// its steps, text boxes settling and the caret blink.

#include <gtest/gtest.h>

#include <cmath>

#include "app_testing.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;

class Motion : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    app->chrome.emplace(ctx.viewport, 2, std::array<vimra::host::HitId, 4>{1, 2, 3, 4});
  }
  void show(Screen s) {
    app->screen = s;
    app->last_screen = s;
  }
  // A tick `dt` after the last one.
  bool tick_after(std::chrono::milliseconds dt) {
    clock.advance(dt);
    return tick();
  }
};

TEST_F(Motion, TheFirstTickHasNoDeltaSoNothingMoves) {
  show(Screen::searching());
  app->settings_scroll_b = -10;  // not shown: stays
  tick();
  EXPECT_EQ(app->spinner_phase, 0.0f);
  show(Screen::ready());
  app->ready_scroll_max = 100;
  app->ready_scroll = 110;
  app->last_tick_start.reset();
  tick();
  EXPECT_EQ(app->ready_scroll, 110);  // k = 1: the whole offset is left
  EXPECT_EQ(app->settings_scroll_b, -10.0f);
}

TEST_F(Motion, TheSpinnerTurnsOncePerSecondWhileSearchingOrAttesting) {
  show(Screen::searching());
  tick();
  tick_after(250ms);
  EXPECT_NEAR(app->spinner_phase, 6.2831855f / 4, 1e-5);
  app->chrome->planes[0].dirty = false;
  tick_after(1000ms);
  EXPECT_NEAR(app->spinner_phase, 6.2831855f / 4, 1e-4);  // wrapped
  EXPECT_TRUE(app->chrome->planes[0].dirty);
  show(Screen::launch(LaunchStatus::Attesting));
  tick_after(500ms);
  EXPECT_NEAR(app->spinner_phase, 6.2831855f * 3 / 4, 1e-4);
  show(Screen::launch(LaunchStatus::KnownHandle));
  tick_after(500ms);
  EXPECT_NEAR(app->spinner_phase, 6.2831855f * 3 / 4, 1e-4);
  // On Ready it turns only while a handle lookup runs (the hourglass).
  show(Screen::ready());
  tick_after(250ms);
  EXPECT_NEAR(app->spinner_phase, 6.2831855f * 3 / 4, 1e-4);
  app->add_friend_busy = true;
  tick_after(500ms);
  EXPECT_NEAR(app->spinner_phase, 6.2831855f / 4, 1e-4);
}

TEST_F(Motion, TheHueDriftsByAtMostThirteenDegreesATick) {
  app->add_friend_busy = true;
  float before = app->hue;
  bool moved = false;
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(tick_after(16ms));
    const float after = app->hue;
    ASSERT_GE(after, 0.0f);
    ASSERT_LT(after, 360.0f);
    float step = after - before;
    if (step > 180) step -= 360;
    if (step < -180) step += 360;
    EXPECT_GE(step, -12.0f);
    EXPECT_LE(step, 13.0f);
    moved |= step != 0;
    before = after;
  }
  EXPECT_TRUE(moved);
}

TEST_F(Motion, APaneSpringsBackBySteadyFactorsThenSnaps) {
  show(Screen::settings(2));
  app->settings_scroll_b_max = 50;
  app->settings_scroll_b = 60;
  tick();
  const float k = std::exp(-0.8f);  // 100 ms ticks
  float expected = 10;
  for (int i = 0; i < 4; ++i) {
    expected *= k;
    EXPECT_TRUE(tick_after(100ms));
    EXPECT_NEAR(app->settings_scroll_b, 50 + expected, 1e-3) << i;
  }
  // 0.41 × k = 0.18 is below 0.3: home.
  app->chrome->planes[1].dirty = false;
  tick_after(100ms);
  EXPECT_EQ(app->settings_scroll_b, 50.0f);
  EXPECT_TRUE(app->chrome->planes[1].dirty);
  EXPECT_TRUE(app->needs_redraw);
  app->needs_redraw = false;
  EXPECT_FALSE(tick_after(100ms));
}

TEST_F(Motion, TheReadyListGetsHomeAtSixtyTicksASecond) {
  // Whole pixels: 1 × e^(−8/60) rounds back to 1, so the last pixel snaps.
  show(Screen::ready());
  app->ready_scroll_max = 300;
  app->ready_scroll = 310;
  tick();
  int ticks = 0;
  while (app->ready_scroll != 300 && ticks < 100) {
    tick_after(16ms);
    ++ticks;
  }
  EXPECT_EQ(app->ready_scroll, 300);
  EXPECT_LT(ticks, 30);
  // Above the top: 3 × 0.88 rounds back to 3, so it snaps home at once.
  app->ready_scroll = -3;
  tick_after(16ms);
  EXPECT_EQ(app->ready_scroll, 0);
}

TEST_F(Motion, AnOpenConversationSpringsBackUnlessACallIsUnanswered) {
  show(Screen::conversation());
  std::array<std::uint8_t, 32> key{};
  key[0] = 7;
  app->conversation_views.push_back({key, -20.0f, vimra::widgets::TextBox(30), std::nullopt});
  app->open_conversation = key;
  app->call = wave::WaveState{};
  // A ring that just had its offer beat (an older one lapses).
  app->call->last_offer_beat = qxd::OrvenTime::now(clock);
  tick();
  tick_after(100ms);
  EXPECT_EQ(app->conversation_views[0].scroll, -20.0f);
  app->call_answered = true;
  tick_after(100ms);
  EXPECT_NEAR(app->conversation_views[0].scroll, -20.0f * std::exp(-0.8f), 1e-3);
}

TEST_F(Motion, ComposeMomentumHalvesUntilItStops) {
  auto& box = app->compose_box.emplace(9);
  box.height = 100;
  box.line_starts.resize(100);  // plenty of room to scroll
  app->compose_scroll_pending = 40;
  std::vector<std::int32_t> pending;
  std::vector<float> scroll;
  for (int i = 0; i < 5; ++i) {
    tick_after(16ms);
    pending.push_back(app->compose_scroll_pending);
    scroll.push_back(box.scroll);
  }
  EXPECT_EQ(pending, (std::vector<std::int32_t>{19, 8, 3, 0, 0}));
  EXPECT_EQ(scroll, (std::vector<float>{40, 59, 67, 70, 70}));

  // At the end of the range nothing moves and the momentum stops at once.
  app->compose_scroll_pending = 40;
  box.scroll = box.max_scroll();
  tick_after(16ms);
  EXPECT_EQ(app->compose_scroll_pending, 0);
  // While the wheel feeds, the momentum waits.
  app->compose_scroll_pending = -6;
  app->wheel_feed = true;
  tick_after(16ms);
  EXPECT_EQ(app->compose_scroll_pending, -6);
  // Without a compose box it is dropped.
  app->wheel_feed = false;
  app->compose_box.reset();
  tick_after(16ms);
  EXPECT_EQ(app->compose_scroll_pending, 0);
}

TEST_F(Motion, TheWheelFeedSpreadsItsAmountOverTheFramesItMissed) {
  tick();
  app->wheel_feed = true;
  app->wheel_accumulated = 7;
  tick_after(50ms);  // three frames
  EXPECT_EQ(app->wheel_history, (std::array<std::int32_t, 5>{3, 2, 2, 0, 0}));
  EXPECT_EQ(app->wheel_steps, 3);
  EXPECT_EQ(app->wheel_frames, 3);
  EXPECT_EQ(app->wheel_accumulated, 0);
  // A long pause counts as eight frames at most.
  app->wheel_accumulated = -17;
  tick_after(1000ms);
  EXPECT_EQ(app->wheel_history, (std::array<std::int32_t, 5>{-3, -2, -2, -2, -2}));
  EXPECT_EQ(app->wheel_steps, -3);
  EXPECT_EQ(app->wheel_frames, 11);
  // Ties: the older of two equal magnitudes wins.
  app->wheel_history = {};
  app->wheel_accumulated = 4;
  tick_after(16ms);  // one frame: history 4, 0, 0
  app->wheel_accumulated = -4;
  tick_after(16ms);  // history -4, 4, 0
  EXPECT_EQ(app->wheel_steps, 4);
}

TEST_F(Motion, WheelStepsRunDownWhileTheListMovesInRange) {
  show(Screen::ready());
  app->ready_scroll_max = 1000;
  app->ready_scroll = 500;
  app->wheel_steps = 3;
  tick();
  EXPECT_EQ(app->ready_scroll, 497);
  EXPECT_EQ(app->wheel_steps, 2);
  EXPECT_TRUE(redraw_asked());
  tick_after(16ms);
  EXPECT_EQ(app->ready_scroll, 495);
  EXPECT_EQ(app->wheel_steps, 1);
  app->needs_redraw = false;
  tick_after(16ms);
  EXPECT_EQ(app->ready_scroll, 494);
  EXPECT_EQ(app->wheel_steps, 0);  // a last single step ends the run
  EXPECT_TRUE(app->needs_redraw);
  tick_after(16ms);
  EXPECT_EQ(app->ready_scroll, 494);

  // Out of range the steps stop at once.
  app->ready_scroll = 0;
  app->wheel_steps = 5;
  tick_after(16ms);
  EXPECT_EQ(app->wheel_steps, 0);
}

TEST_F(Motion, TextBoxesSettleIntoTheirRangeExceptTheOneUnderTheWheel) {
  auto& box = app->search_box.emplace(7);
  box.width = 100;
  box.text_size = 10;  // room 92
  box.chars.assign(12, U'x');
  box.advances.assign(12, 10.0f);  // content 120: scroll within ±14
  box.scroll = 30;
  auto& other = app->idea_note_box.emplace(20);
  other.width = 100;
  other.scroll = -5;  // empty: range 0
  tick();
  box.text_stale = false;
  EXPECT_TRUE(tick_after(100ms));
  EXPECT_NEAR(box.scroll, 14 + 16 * std::exp(-0.8f), 1e-3);
  EXPECT_TRUE(box.text_stale);
  EXPECT_NEAR(other.scroll, -5 * std::exp(-0.8f), 1e-3);

  app->wheel_feed = true;
  app->pointer_hit_id = 7;
  const float held = box.scroll;
  tick_after(100ms);
  EXPECT_EQ(box.scroll, held);
  for (int i = 0; i < 10; ++i) tick_after(100ms);
  EXPECT_EQ(other.scroll, 0.0f);
}

TEST_F(Motion, AFocusedBoxBlinksAtRandomIntervalsUpTo300Ms) {
  auto& box = app->pair_words_box.emplace(5);
  app->set_focus(5);
  ASSERT_TRUE(app->caret_blink.next_toggle);
  int toggles = 0;
  bool phase = box.blink_phase;
  for (int i = 0; i < 400; ++i) {
    const auto now = clock.monotonic_now();
    ASSERT_LE(*app->caret_blink.next_toggle - now, 300ms);
    const bool redrawn = tick_after(5ms);
    if (box.blink_phase != phase) {
      ++toggles;
      EXPECT_TRUE(redrawn);
      EXPECT_TRUE(box.caret_shown);
      phase = box.blink_phase;
    }
  }
  // 2 s of ticks, a toggle every 150 ms on average.
  EXPECT_GT(toggles, 5);
  EXPECT_LT(toggles, 400);
}

}  // namespace
}  // namespace qorvat::ui
