// Lock on the Security page as a user meets it: the Launch screen's field keeps
// the focus the action gave it across the tick's screen change, and the handle
// typed into it attests again at the in-process discovery service.

#include "launch_fixture.hpp"
#include "lookup_double.hpp"
#include "qorvat/ui/qorvat_app/driver/security_actions.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/input/keys.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/launch/query_results.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

class LockThroughLaunch : public LaunchFlow {
 protected:
  void answer() {
    auto got = testing::LookupDouble::next_answer(*app);
    ASSERT_TRUE(got) << "the query worker never answered";
    on_query_result(*app, std::move(*got));
  }
  // The handle typed and confirmed until the worker stops answering.
  void attest_with(std::string_view handle) {
    ASSERT_EQ(on_text_commit(*app, handle, ctx), kTaken) << "the field has the focus";
    ASSERT_EQ(box_text(), handle);
    confirm_attestation(*app);
    answer();
    if (app->screen.is_launch(LaunchStatus::ConfirmMint)) {
      confirm_attestation(*app);
      answer();
    }
    if (app->screen.is_launch(LaunchStatus::Attesting)) answer();
  }

  vimra::text::TextRenderer renderer;
};

TEST_F(LockThroughLaunch, TheFieldKeepsTheFocusAndTypingTheHandleUnlocks) {
  ctx.text = &renderer;
  testing::LookupDouble lookup;
  auto running = lookup.start_scoped(*app);
  app->set_focus(app->pair_words_box->hit_id());
  attest_with("alice");
  ASSERT_TRUE(app->live_session);

  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::security));
  tick();
  app->set_focus(std::nullopt);
  press_security_slot(*app, kSecurityLockSlot, ctx);
  ASSERT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  ASSERT_FALSE(app->live_session);
  tick();
  EXPECT_EQ(app->focus, app->pair_words_box->hit_id()) << "the screen change took the focus back";

  attest_with("alice");
  EXPECT_TRUE(app->live_session) << "unlocked";
}

}  // namespace
}  // namespace qorvat::ui
