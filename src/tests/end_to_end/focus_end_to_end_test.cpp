// Three applications on their own network threads: A and S are two devices
// of one identity, B their friend. A still claims the clearer role for its
// conversation with B (S holds that claim) when B writes and A is not looking:
// the claim is stale, so A drops it at the message's edge and S takes the
// retraction.

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

class FocusEndToEnd : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    saved_ = {platform::window_visible.load(), platform::window_focused.load()};
    platform::window_visible = false;
    platform::window_focused = false;
    start(a, 0x61);
    start(b, 0x62);
    start(s, 0x63, 0x61);  // another device of A's identity
    befriend(a, b);
    befriend(b, a);
    add_sibling(a, s);
    add_sibling(s, a);
  }
  void TearDown() override {
    platform::window_visible = saved_[0];
    platform::window_focused = saved_[1];
    PeerAppsTest::TearDown();
  }

  Peer a, b, s;

 private:
  std::array<bool, 2> saved_{};
};

TEST_F(FocusEndToEnd, AMessageOnAConversationWhoseFocusADeviceStillClaimsRetractsTheClaimAtItsSibling) {
  const types::Id32 token = conversation_of(a).token;
  const std::int64_t claimed = qxd::OrvenTime::now(clock);
  a.app->held_focus_claim = ui::HeldFocusClaim{token, a.device, claimed};
  s.app->held_focus_claim = ui::HeldFocusClaim{token, a.device, claimed};

  write(b, 1000, "are you there?");
  ASSERT_TRUE(tick_until({&a, &b, &s}, [&] { return !s.app->held_focus_claim; })) << "S kept A's stale claim";
  EXPECT_EQ(rows_with(a, "are you there?"), 1u);
  EXPECT_FALSE(a.app->held_focus_claim);
  EXPECT_EQ(log_lines_starting("FOCUS: stale holder \u2014 dropping the ball at the message edge").size(), 1u);
  EXPECT_EQ(log_lines_starting("FOCUS: sibling " + base::to_hex(base::ByteView(a.device).first(4)) +
                               " retracted its clearer claim")
                .size(),
            1u);
}

}  // namespace
}  // namespace qorvat::testing
