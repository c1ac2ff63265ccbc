// When the event loop wakes next: the idle cadence on an injected clock and
// random draws, the timers of calls, queries, presence and drafts, and the
// waits of the live time labels in each display base.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "conversation_app_testing.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/ui/qorvat_app/live_labels.hpp"
#include "qorvat/ui/qorvat_app/wake.hpp"
#include "qxd/orven_time.hpp"
#include "text_testing.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;
using Monotonic = base::Clock::Monotonic;
constexpr std::int64_t kOrvenSecond = qxd::OrvenTime::ticks_per_second;

class NextWake : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    app->ui_random = [this] { return draw; };
    now = clock.monotonic_now();
    platform::window_focused = false;
  }
  void TearDown() override {
    platform::window_focused = true;
    TickTest::TearDown();
  }
  std::chrono::nanoseconds wake_in() {
    auto at = app->next_wake();
    EXPECT_TRUE(at);
    return at ? *at - now : std::chrono::nanoseconds::min();
  }

  std::uint64_t draw = 0;  // u = 0: every interval is halved
  Monotonic now;
};

TEST_F(NextWake, TheIdleCadenceFollowsTheIdleTimeAndTheProbes) {
  app->screen = Screen::ready();
  app->presence_ran_at = now;
  app->presence_refreshed_at = now + 1h;  // keeps the refresh out of the way
  struct Case {
    std::chrono::seconds idle;
    bool probing;
    std::chrono::nanoseconds wake;
  } cases[] = {
      {0s, false, 2500ms}, {29s, false, 2500ms}, {30s, false, 30s},
      {599s, false, 30s},  {600s, false, 450s},  {30s, true, 10s},
      {29s, true, 2500ms},  // an active window keeps its 5 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.idle.count() << " s idle, probing " << c.probing);
    app->last_activity = now - c.idle;
    app->contacts.assign(1, types::Contact{});
    if (c.probing) app->contacts[0].reachability_probe_at = now;
    EXPECT_EQ(wake_in(), c.wake);
  }
  // Activity in the future counts as none.
  app->last_activity = now + 10min;
  EXPECT_EQ(wake_in(), 2500ms);
  // The top draw nearly doubles the half interval.
  draw = ~std::uint64_t{0};
  app->last_activity.reset();
  EXPECT_GT(wake_in(), 4999ms);
  EXPECT_LE(wake_in(), 5s);
}

TEST(JitterGenerator, DrawsSpreadOverTheWholeRangeAndDifferBetweenGenerators) {
  auto a = jitter_generator();
  auto b = jitter_generator();
  std::vector<std::uint64_t> draws;
  for (int i = 0; i < 4096; ++i) draws.push_back(a());
  EXPECT_NE(draws[0], b());
  std::ranges::sort(draws);
  EXPECT_EQ(std::ranges::adjacent_find(draws), draws.end());
  // Each eighth of the range holds about an eighth of the draws.
  std::array<int, 8> eighths{};
  for (std::uint64_t d : draws) ++eighths[d >> 61];
  for (int n : eighths) {
    EXPECT_GT(n, 4096 / 8 - 120);
    EXPECT_LT(n, 4096 / 8 + 120);
  }
}

TEST_F(NextWake, ABaseThatNeverRanOrLiesInThePastWakesAtOnce) {
  app->screen = Screen::ready();
  app->presence_refreshed_at = now;
  EXPECT_EQ(app->next_wake(), now);  // the presence step never ran
  app->presence_ran_at = now - 1h;
  EXPECT_LE(*app->next_wake(), now);
}

TEST_F(NextWake, EachTimerOffersItsInstant) {
  app->screen = Screen::launch(LaunchStatus::Idle);  // no presence refresh, no cadence
  EXPECT_EQ(app->next_wake(), std::nullopt);
  struct Case {
    const char* name;
    std::function<void()> arm;
    std::chrono::nanoseconds wake;
  } cases[] = {
      {"caret", [&] { app->caret_blink.next_toggle = now + 120ms; }, 120ms},
      {"spinner", [&] { app->screen = Screen::launch(LaunchStatus::Attesting); }, 0ms},
      {"searching", [&] { app->screen = Screen::searching(); }, 0ms},
      {"hue drift", [&] { app->add_friend_busy = true; }, 0ms},
      {"connecting call", [&] { app->call = wave::WaveState{wave::WavePhase::Ringing}; }, 0ms},
      {"call in progress", [&] { app->call = wave::WaveState{wave::WavePhase::Active}; app->call_answered = true; }, 500ms},
      {"unanswered call in front", [&] { app->call = wave::WaveState{wave::WavePhase::Active}; platform::window_focused = true; }, 0ms},
      {"handle query", [&] { app->handle_reply_awaited = true; }, 500ms},
      {"device join", [&] { app->join_reply_awaited = true; }, 500ms},
      {"presence question", [&] { app->presence_question = PresenceQuestion{{}, now - 300ms}; }, 700ms},
      {"drafts", [&] { app->drafts_dirty_since = now - 10s; }, 50s},
      {"presence refresh", [&] { app->screen = Screen::settings(3); app->presence_refreshed_at = now - 5s; }, 40s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arm();
    EXPECT_EQ(wake_in(), c.wake);
    app->screen = Screen::launch(LaunchStatus::Idle);
    app->caret_blink.next_toggle.reset();
    app->add_friend_busy = false;
    app->call.reset();
    app->call_answered = false;
    platform::window_focused = false;
    app->handle_reply_awaited = app->join_reply_awaited = false;
    app->presence_question.reset();
    app->drafts_dirty_since.reset();
  }
}

TEST_F(NextWake, TheDozenalPageWakesForItsClockOtherPagesDoNot) {
  testing::BaseScope base{10};
  text::FixedOffsetCalendar utc;
  app->calendar = &utc;
  clock.set_wall(base::Clock::Wall(std::chrono::seconds(1'700'000'000) + 250ms));
  app->presence_refreshed_at = now;
  app->screen = Screen::settings(3);
  EXPECT_EQ(wake_in(), 45s);
  app->screen = Screen::settings(kDozenalPage);
  EXPECT_NEAR(std::chrono::duration<double>(wake_in()).count(), 0.75, 1e-6);
  // A held reference wakes at its own next second when that comes first.
  app->dozenal_opened_at = qxd::OrvenTime::now(clock) - kOrvenSecond / 2 - kOrvenSecond / 10;
  EXPECT_NEAR(std::chrono::duration<double>(wake_in()).count(), 0.4, 1e-6);
}

TEST(LabelWaits, AgesMoveOnAtTheNextSecondOrTheNextDoubling) {
  // Bases 10 and 16: the next whole second of age.
  for (std::uint8_t base : {10, 16}) {
    EXPECT_EQ(age_label_wait(0, 1, base), static_cast<double>(kOrvenSecond));
    EXPECT_EQ(age_label_wait(3 * kOrvenSecond + 5, 1, base), static_cast<double>(kOrvenSecond - 5));
    EXPECT_EQ(age_label_wait(3 * kOrvenSecond + 5, 144, base), static_cast<double>(kOrvenSecond - 5));
  }
  // Dozenal at k = 1: up to the next power of two; a power of two waits a whole doubling.
  EXPECT_EQ(age_label_wait(0, 1, 12), 1.0);
  EXPECT_EQ(age_label_wait(5, 1, 12), 3.0);
  EXPECT_EQ(age_label_wait(std::int64_t{1} << 30, 1, 12), std::ldexp(1.0, 30));
  EXPECT_EQ(age_label_wait((std::int64_t{1} << 30) + 1, 1, 12), std::ldexp(1.0, 30) - 1);
  // At k = 144 the step is 2^(1/144) of the age.
  const std::int64_t a = 1'000 * kOrvenSecond;
  const double wait = age_label_wait(a, 144, 12);
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, static_cast<double>(a) * (std::exp2(1.0 / 144) - 1) + 1);
  const double steps = 144 * std::log2(static_cast<double>(a) + wait);
  EXPECT_NEAR(steps, std::round(steps), 1e-6) << "lands on a step";
}

TEST(LabelWaits, TheDayClockMovesOnAtTheNextSecondOrDozenalStep) {
  const double quarter_past = (12 * 3600 + 0.25) / 86'400.0;
  EXPECT_NEAR(day_clock_wait(quarter_past, 10), 0.75, 1e-6);
  EXPECT_NEAR(day_clock_wait(quarter_past, 16), 0.75, 1e-6);
  // Noon lies on a step of 1/12^6 day: the whole next step is 0.0289 s away.
  EXPECT_NEAR(day_clock_wait(0.5, 12), 86'400.0 / 2'985'984.0, 1e-9);
  EXPECT_NEAR(day_clock_wait(0.5 + 0.5 / 2'985'984.0, 12), 0.5 * 86'400.0 / 2'985'984.0, 1e-9);
}

class ConversationWake : public testing::ConversationAppTest {};

TEST_F(ConversationWake, TheOpenConversationWakesWhenItsNewestRowsAgeLabelChanges) {
  testing::BaseScope base{10};
  app->screen = Screen::conversation();
  const Monotonic now = clock.monotonic_now();
  app->presence_refreshed_at = now;
  open_conversation_of(kFriend);
  add_row(kFriend, qxd::OrvenTime::now(clock) - 2 * kOrvenSecond - kOrvenSecond / 4);
  auto at = app->next_wake();
  ASSERT_TRUE(at);
  EXPECT_NEAR(std::chrono::duration<double>(*at - now).count(), 0.75, 1e-6);
  // A deleted newest row gives way to the one before.
  add_row(kFriend, qxd::OrvenTime::now(clock) - kOrvenSecond / 10).deleted = true;
  at = app->next_wake();
  EXPECT_NEAR(std::chrono::duration<double>(*at - now).count(), 0.75, 1e-6);
}

}  // namespace
}  // namespace qorvat::ui
