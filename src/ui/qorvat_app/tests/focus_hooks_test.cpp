// Focus changes: the fleet's attention ball claimed once per conversation with
// a strictly rising counter, the focus claim to our other devices, and the open
// conversation marked read.

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/state/window_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;

// Swaps the three outgoing attention calls for recorders, so the tests see which frames were
// built, how often they were broadcast and which focus claims went out. It starts visible,
// unfocused and without the ball, which makes the first on_focus(true) a real gain.
class FocusHooks : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->attention_seams.build_attn_frame = [this](std::uint64_t osc, const std::array<std::uint8_t, 32>& conv)
        -> std::expected<base::Bytes, std::string> {
      // Fails before recording, so `built` holds successful frames only.
      if (!frames_build) return std::unexpected(std::string("no fleet key"));
      built.emplace_back(osc, conv);
      return base::Bytes{1, 2, 3};
    };
    app->attention_seams.broadcast_to_siblings = [this](const base::Bytes&) { ++broadcasts; };
    app->attention_seams.send_focus_claim = [this](bool focused) { claims.push_back(focused); };
    platform::window_visible = true;
    platform::window_focused = false;
    app->services->set_holds_ball(false);
  }
  // The window flags are globals that outlive the fixture; they are put back so that later tests
  // in the process start from a focused window.
  void TearDown() override {
    platform::window_visible = true;
    platform::window_focused = true;
    ConversationAppTest::TearDown();
  }

  bool frames_build = true;
  std::vector<std::pair<std::uint64_t, std::array<std::uint8_t, 32>>> built;
  int broadcasts = 0;
  std::vector<bool> claims;
};

TEST_F(FocusHooks, TwoFocusGainsOnOneConversationClaimTheBallOnce) {
  open_conversation_of(kFriend);
  app->on_focus(true);
  app->on_focus(true);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].second, conversation_of(kFriend).token);
  // The manual clock has not moved since the claim, so the counter of a first claim can be
  // compared with the time exactly.
  EXPECT_EQ(built[0].first, static_cast<std::uint64_t>(qxd::OrvenTime::now(clock)));
  EXPECT_EQ(broadcasts, 1);
  EXPECT_TRUE(app->services->holds_ball());
  EXPECT_TRUE(platform::window_focused);
  EXPECT_EQ(app->last_activity, clock.monotonic_now());
  EXPECT_TRUE(lines_starting("ATTN:").empty()) << "the first claim is not logged";
}

TEST_F(FocusHooks, ASwitchClaimsAgainWithARisingCounterWhileTheClockStepsBack) {
  open_conversation_of(kFriend);
  app->on_focus(true);
  const std::uint64_t first = app->attention.osc;
  // With the clock an hour behind, its reading would be lower than the last counter; the claim
  // must then use the previous value plus one.
  clock.set_wall(clock.wall_now() - 1h);
  open_conversation_of(kSibling);
  app->on_focus(false);
  app->on_focus(true);
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(app->attention.osc, first + 1);
  EXPECT_EQ(app->attention.token, conversation_of(kSibling).token);
  EXPECT_EQ(lines_starting("ATTN:"), std::vector<std::string>{"ATTN: took the ball (osc " + std::to_string(first + 1) + ")"});
  // A later clock wins over the counter.
  clock.set_wall(clock.wall_now() + 2h);
  open_conversation_of(kFriend);
  // One hour back and two forward leaves the clock an hour ahead of the first claim, so its
  // reading exceeds first + 1 and is taken.
  EXPECT_TRUE(claim_attention(*app));
  EXPECT_EQ(app->attention.osc, static_cast<std::uint64_t>(qxd::OrvenTime::now(clock)));
}

TEST_F(FocusHooks, AFrameThatDoesNotBuildStillLeavesTheBallClaimedHere) {
  frames_build = false;
  open_conversation_of(kFriend);
  EXPECT_TRUE(claim_attention(*app));
  EXPECT_TRUE(app->attention.claimed);
  EXPECT_EQ(broadcasts, 0);
  // The failed frame is not retried: the conversation already counts as claimed, so a second call
  // reports nothing new.
  EXPECT_FALSE(claim_attention(*app));
}

TEST_F(FocusHooks, WithoutAnOpenConversationNothingIsClaimed) {
  app->on_focus(true);
  EXPECT_FALSE(app->attention.claimed);
  EXPECT_TRUE(built.empty());
}

TEST_F(FocusHooks, WithFocusSyncARegainedFocusClaimsAndMarksTheConversationRead) {
  app->focus_sync = true;
  app->screen = Screen::conversation();
  open_conversation_of(kFriend);
  app->on_focus(true);  // takes the ball, in front of the user
  EXPECT_EQ(claims, std::vector<bool>{true});
  // Set after the ball was taken, so the regained focus has to clear it even though no new claim
  // is made.
  conversation_of(kFriend).unread = 3;
  app->on_focus(false);
  app->on_focus(true);  // the ball is held already
  EXPECT_EQ(claims, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(conversation_of(kFriend).unread, 0u);
  // The read mark reaches the vault through queued writes, which must be drained before the row is
  // read back. The row must then equal the encoding of the conversation with unread at 0.
  ASSERT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  auto stored = h.vault->get(storage::entry_key(storage::entry_names::conv_state, conversation_of(kFriend).token));
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, storage::encode_conv_state(conversation_of(kFriend)));
}

TEST_F(FocusHooks, OffTheConversationScreensNoFocusClaimIsSent) {
  app->focus_sync = true;
  app->screen = Screen::ready();
  open_conversation_of(kFriend);
  app->on_focus(true);
  app->on_focus(false);
  EXPECT_TRUE(claims.empty());
}

TEST_F(FocusHooks, LosingTheFocusSavesTheDraft) {
  open_conversation_of(kFriend);
  // Loading the drafts takes a tick to start, the worker to run and another tick to pick up the
  // result; the assertion below holds the test to that before it types.
  tick();
  drain_worker();
  tick();
  ASSERT_TRUE(app->drafts_loaded);
  app->compose_box->insert_str("half a thought", renderer);
  app->on_focus(false);
  // The dirty mark is gone as soon as focus is lost, while the write itself still needs the
  // worker, hence the drain before loading.
  EXPECT_FALSE(app->drafts_dirty_since);
  drain_worker();
  auto got = conversation::load_drafts(*h.vault);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].text, "half a thought");
}

}  // namespace
}  // namespace qorvat::ui
