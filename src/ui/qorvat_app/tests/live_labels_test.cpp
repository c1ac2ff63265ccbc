// The live label redrawn only when its text changes, and the call screen kept
// moving every tick or once a second.

#include <gtest/gtest.h>

#include <limits>

#include "conversation_app_testing.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/ui/qorvat_app/live_labels.hpp"
#include "qxd/orven_time.hpp"
#include "text_testing.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;

// Checks when one run of live_labels_step asks for a redraw and what text it leaves in live_label.
// The tests set the screen, rows or call on the app, move the manual clock, and call step(), which
// returns the redraw codes that run asked for. The fixture leaves the window visible but
// unfocused, so a call in progress takes the once-a-second path unless a test brings the window to
// the front.
class LiveLabels : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    platform::window_visible = true;
    platform::window_focused = false;
  }
  void TearDown() override {
    // The window flags outlive the fixture, so focus is put back for the tests that run
    // afterwards.
    platform::window_focused = true;
    ConversationAppTest::TearDown();
  }
  // Runs the step alone; whether it asked for a redraw, and which codes.
  std::vector<std::uint32_t> step() {
    // Asks stay in the app until cleared; without this, a step that asked for nothing would return
    // the codes of an earlier one.
    app->redraw_asks.clear();
    TickPass pass{clock.monotonic_now()};
    live_labels_step(*app, pass);
    return app->redraw_asks;
  }
  // Comparing with a whole one-element list also proves that the step asked for no second code.
  static std::vector<std::uint32_t> label() { return {redraw_code::kLiveLabel}; }
  static std::vector<std::uint32_t> pulse() { return {redraw_code::kCallPulse}; }
};

TEST_F(LiveLabels, InBaseTenTheAgeLabelChangesOnceASecondWithOneRedrawEach) {
  testing::BaseScope base{10};
  app->screen = Screen::conversation();
  open_conversation_of(kFriend);
  add_row(kFriend, qxd::OrvenTime::now(clock) - 3 * qxd::OrvenTime::ticks_per_second);
  // Going from no label to "3" is a redraw of its own, kept out of the count below.
  EXPECT_EQ(step(), label());
  EXPECT_EQ(app->live_label, "3");
  int redraws = 0;
  for (int i = 0; i < 40; ++i) {  // four seconds in steps of 100 ms
    clock.advance(100ms);
    if (!step().empty()) ++redraws;
  }
  EXPECT_EQ(redraws, 4);
  EXPECT_EQ(app->live_label, "7");
}

TEST_F(LiveLabels, InBaseTwelveTheAgeLabelChangesAtEachDoubling) {
  testing::BaseScope base{12};
  app->screen = Screen::conversation();
  open_conversation_of(kFriend);
  add_row(kFriend, qxd::OrvenTime::now(clock) - 2 * qxd::OrvenTime::ticks_per_second);
  // Takes the redraw of the first label, so the loop counts later changes only.
  step();
  int redraws = 0;
  for (int i = 0; i < 60; ++i) {  // from 2 s to 62 s of age the tick count crosses 2^32 to 2^36
    clock.advance(1s);
    if (!step().empty()) ++redraws;
  }
  // One redraw for each power of two crossed: 2^32, 2^33, 2^34, 2^35 and 2^36.
  EXPECT_EQ(redraws, 5);
}

TEST_F(LiveLabels, ARowStampedAtTheStartOfTimeShowsTheLargestAge) {
  // A peer chooses its rows' stamps; the oldest one possible must not overflow the age.
  testing::BaseScope base{10};
  app->screen = Screen::conversation();
  open_conversation_of(kFriend);
  add_row(kFriend, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(step(), label());
  EXPECT_EQ(app->live_label,
            std::to_string(std::numeric_limits<std::int64_t>::max() / qxd::OrvenTime::ticks_per_second));
  EXPECT_TRUE(app->next_wake().has_value());
}

TEST_F(LiveLabels, TicksSince) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // A stamp in the future gives 0, and a difference too large for 64 bits gives kMax. The edge
  // lies between -1 and 0: -1 - kMin is exactly kMax and fits, while 0 - kMin is 2^63, one too
  // many.
  struct Case {
    std::int64_t now, then, want;
  } const cases[] = {{10, 3, 7}, {3, 10, 0}, {5, 5, 0}, {kMax, kMin, kMax}, {0, kMin, kMax}, {-1, kMin, kMax}, {kMin, kMax, 0}};
  for (const Case& c : cases) EXPECT_EQ(ticks_since(c.now, c.then), c.want) << c.now << " " << c.then;
}

TEST_F(LiveLabels, OtherScreensAndAnEmptyConversationHaveNoLabel) {
  app->screen = Screen::ready();
  EXPECT_TRUE(step().empty());
  app->screen = Screen::conversation();
  open_conversation_of(kFriend);
  EXPECT_TRUE(step().empty());
  EXPECT_EQ(app->live_label, "");
}

TEST_F(LiveLabels, TheDozenalPageShowsTheTimeOfDayAndTheElapsedTime) {
  testing::BaseScope base{10};
  text::FixedOffsetCalendar utc;
  app->calendar = &utc;
  // This count leaves 80'000 s past midnight: 22 h, 13 min and 20 s.
  clock.set_wall(base::Clock::Wall(std::chrono::seconds(1'700'000'000)));  // 22:13:20 UTC
  app->screen = Screen::settings(kDozenalPage);
  EXPECT_EQ(step(), label());
  EXPECT_EQ(app->live_label, "22:13:20");
  app->dozenal_opened_at = qxd::OrvenTime::now(clock) - 5 * qxd::OrvenTime::ticks_per_second;
  EXPECT_EQ(step(), label());
  // The time and the elapsed "5 s" are joined with nothing between them.
  EXPECT_EQ(app->live_label, "22:13:205 s");
  // The clock has not moved, so the text is the same and no redraw is due.
  EXPECT_TRUE(step().empty());
}

TEST_F(LiveLabels, ACallInProgressBehindOtherWindowsPulsesOnceASecond) {
  app->call = wave::WaveState{wave::WavePhase::Active};
  int pulses = 0;
  // Steps run at 0.0 to 2.9 s, and the pulses fall at 0, 1 and 2 s.
  for (int i = 0; i < 30; ++i) {  // three seconds
    if (step() == pulse()) ++pulses;
    clock.advance(100ms);
  }
  EXPECT_EQ(pulses, 3);
}

TEST_F(LiveLabels, AConnectingCallRedrawsEveryTick) {
  app->call = wave::WaveState{wave::WavePhase::Ringing};
  for (int i = 0; i < 5; ++i) {
    app->needs_redraw = false;
    EXPECT_EQ(step(), pulse());
    EXPECT_TRUE(app->needs_redraw);
    clock.advance(16ms);
  }
  // The every-tick path leaves the last pulse time empty.
  EXPECT_FALSE(app->call_pulse_last);
}

TEST_F(LiveLabels, AnUnansweredCallInFrontRedrawsEveryTickWhateverItsPhase) {
  platform::window_focused = true;
  for (wave::WavePhase phase : {wave::WavePhase::Outgoing, wave::WavePhase::Active}) {
    app->call = wave::WaveState{phase};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(step(), pulse()) << int(phase);
      clock.advance(16ms);
    }
  }
  app->call_answered = true;  // answered here: back to once a second
  // With no last pulse the next step pulses at once, and the one 16 ms later has to wait out the
  // second.
  app->call_pulse_last.reset();
  EXPECT_EQ(step(), pulse());
  clock.advance(16ms);
  EXPECT_TRUE(step().empty());
}

TEST_F(LiveLabels, AClockReadingBeforeTheLastPulseWaits) {
  app->call = wave::WaveState{wave::WavePhase::Active};
  // A last pulse 5 s ahead makes the elapsed time negative, which counts as not yet due.
  app->call_pulse_last = clock.monotonic_now() + 5s;
  EXPECT_TRUE(step().empty());
  app->call.reset();
  step();
  // Ending the call forgets the pulse time, so a later call does not wait on this one's.
  EXPECT_FALSE(app->call_pulse_last);
}

}  // namespace
}  // namespace qorvat::ui
