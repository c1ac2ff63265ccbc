// The screen upkeep of the tick: the status notice lives as long as its
// screen, a real change of screen drops the focus and repaints the planes, and
// the launch and add-friend pairs follow what is in progress.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

// The tick compares the screen with the one it saw last and adjusts notice, focus, planes and
// widgets. Tests therefore set app->screen, tick, and look at the result.
class ScreenUpkeep : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    // The hit ids are picked by hand and used as plain numbers below: 1 to 4 for the chrome, 5 and
    // 6 for the launch pair, 7 and 8 for the add-friend pair.
    app->chrome.emplace(ctx.viewport, 2, std::array<vimra::host::HitId, 4>{1, 2, 3, 4});
    app->pair_words_box.emplace(5);
    app->attest_button.emplace(6, "Attest");
    app->search_box.emplace(7);
    app->add_button.emplace(8, "+");
    // The first tick takes in the starting screen; cleaning the planes afterwards means that a
    // dirty plane in a test comes from that test.
    tick();
    clean_planes();
  }
  void clean_planes() {
    for (auto& p : app->chrome->planes) p.dirty = false;
  }
  // True when both planes are dirty, as a change of screen has to repaint the two of them.
  bool planes_dirty() const { return app->chrome->planes[0].dirty && app->chrome->planes[1].dirty; }
  void focus(vimra::host::HitId id) { app->set_focus(id); }
};

TEST(ScreenEquality, PayloadsCountOnlyWhereTheScreenCarriesThem) {
  EXPECT_EQ(Screen::settings(4), Screen::settings(4));
  EXPECT_NE(Screen::settings(4), Screen::settings(6));
  // The same payload under two kinds of screen is still two screens.
  EXPECT_NE(Screen::contact_panel(1), Screen::molecule_panel(1));
  EXPECT_EQ(Screen::launch(LaunchStatus::Message, "x"), Screen::launch(LaunchStatus::Message, "x"));
  EXPECT_NE(Screen::launch(LaunchStatus::Message, "x"), Screen::launch(LaunchStatus::Message, "y"));
  // Only Message carries its text.
  EXPECT_EQ(Screen::launch(LaunchStatus::KnownHandle, "x"), Screen::launch(LaunchStatus::KnownHandle, "y"));
  EXPECT_NE(Screen::launch(LaunchStatus::Idle), Screen::launch(LaunchStatus::Attesting));
  EXPECT_NE(Screen::connected("a"), Screen::connected("b"));
  Screen ready = Screen::ready();
  // Equality has to skip a byte left over in a screen that does not use it, or the tick would see
  // a change where there is none.
  ready.value = 9;  // a byte Ready does not carry
  EXPECT_EQ(ready, Screen::ready());
  EXPECT_NE(Screen::ready(), Screen::searching());
}

TEST_F(ScreenUpkeep, ANoticeLastsUntilItsScreenChanges) {
  app->screen = Screen::settings(4);
  tick();
  app->status_notice = "saved";
  // An empty notice_screen means that the notice is not yet tied to a screen; the next tick ties
  // it to the current one.
  app->notice_screen.reset();
  tick();
  tick();
  EXPECT_EQ(app->status_notice, std::optional<std::string>("saved"));
  EXPECT_EQ(app->notice_screen, std::optional<Screen>(Screen::settings(4)));
  app->screen = Screen::settings(6);
  EXPECT_TRUE(tick());
  EXPECT_FALSE(app->status_notice);
  EXPECT_FALSE(app->notice_screen);
}

TEST_F(ScreenUpkeep, ANoticeSetAsTheScreenChangesBelongsToTheNewScreen) {
  app->screen = Screen::ready();
  tick();
  app->status_notice = "re-writing to the vault\u2026";
  app->notice_screen.reset();
  // Notice and screen both change before the same tick. Since the notice is still untied, it is
  // tied to Conversation instead of being cleared by the change.
  app->screen = Screen::conversation();
  tick();
  tick();
  EXPECT_TRUE(app->status_notice);
  EXPECT_EQ(app->notice_screen, std::optional<Screen>(Screen::conversation()));
}

// A key press clears the notice but not the screen it was seen on; a notice
// shown later on another screen must still last there.
TEST_F(ScreenUpkeep, ANoticeShownAfterAKeyClearedTheLastOneStaysOnItsScreen) {
  app->screen = Screen::settings(4);
  tick();
  show_notice(*app, "saved");
  tick();
  app->status_notice.reset();  // what a key press does
  app->screen = Screen::settings(6);
  tick();
  // A notice_screen still at page 4 would not match page 6, and the tick would remove this notice;
  // so showing one must also untie it from the old screen.
  show_notice(*app, "log cleared");
  tick();
  tick();
  EXPECT_EQ(app->status_notice, std::optional<std::string>("log cleared"));
  EXPECT_EQ(app->notice_screen, std::optional<Screen>(Screen::settings(6)));
}

TEST_F(ScreenUpkeep, ReadyAndSearchingKeepTheFocusOtherScreensDropIt) {
  app->screen = Screen::ready();
  tick();
  focus(7);
  clean_planes();
  // Going from Ready to Searching and back does not count as a change here, though the two screens
  // compare unequal. The user can go on typing in the search box.
  app->screen = Screen::searching();
  tick();
  app->screen = Screen::ready();
  tick();
  EXPECT_EQ(app->focus, std::optional<vimra::host::HitId>(7));
  EXPECT_TRUE(app->search_box->focused);
  EXPECT_FALSE(planes_dirty());

  app->screen = Screen::conversation();
  EXPECT_TRUE(tick());
  EXPECT_FALSE(app->focus);
  EXPECT_FALSE(app->search_box->focused);
  EXPECT_TRUE(planes_dirty());
  // The tick remembers the new screen, so the next one does not drop the focus again.
  EXPECT_EQ(app->last_screen, Screen::conversation());
}

TEST_F(ScreenUpkeep, AnotherSettingsPageIsAChangeAnotherLaunchStateIsNot) {
  app->screen = Screen::settings(1);
  tick();
  focus(7);
  app->screen = Screen::settings(2);
  tick();
  EXPECT_FALSE(app->focus);

  app->screen = Screen::launch(LaunchStatus::Idle);
  tick();
  focus(7);
  clean_planes();
  // The two launch screens are unequal by ==, yet the upkeep treats them as one screen: a new
  // status must not take the focus away. Settings pages, by contrast, count one by one.
  app->screen = Screen::launch(LaunchStatus::Message, "why");
  tick();
  EXPECT_EQ(app->focus, std::optional<vimra::host::HitId>(7));
  EXPECT_FALSE(planes_dirty());
}

TEST_F(ScreenUpkeep, AttestingDisablesTheLaunchPairAndDropsItsFocus) {
  focus(5);
  // Hover is set by hand to show that disabling a widget clears it too; a disabled button must not
  // keep its hovered look.
  app->pair_words_box->hovered = true;
  app->attest_button->hovered = true;
  app->screen = Screen::launch(LaunchStatus::Attesting);
  tick();
  EXPECT_FALSE(app->focus);
  EXPECT_FALSE(app->pair_words_box->enabled);
  EXPECT_FALSE(app->pair_words_box->focused);
  EXPECT_FALSE(app->pair_words_box->hovered);
  EXPECT_FALSE(app->pair_words_box->caret_shown);
  EXPECT_FALSE(app->attest_button->enabled);
  EXPECT_FALSE(app->attest_button->hovered);
  EXPECT_TRUE(app->attest_button->face_stale);
  // The add-friend pair is not busy.
  EXPECT_TRUE(app->search_box->enabled);

  // Reset so that the check below shows the change back to enabled marking the face for redrawing
  // on its own.
  app->attest_button->face_stale = false;
  app->screen = Screen::launch(LaunchStatus::Idle);
  tick();
  EXPECT_TRUE(app->pair_words_box->enabled);
  EXPECT_TRUE(app->attest_button->enabled);
  EXPECT_TRUE(app->attest_button->face_stale);
}

TEST_F(ScreenUpkeep, AFocusElsewhereStaysWhileAPairIsDisabled) {
  app->screen = Screen::ready();
  // The change to Ready is dealt with before the focus is set; otherwise that change would drop
  // it, and not the busy pair.
  tick();
  focus(5);
  // This disables ids 7 and 8. The focus is on 5, in the other pair, so it has to stay.
  app->add_friend_busy = true;
  tick();
  EXPECT_FALSE(app->search_box->enabled);
  EXPECT_FALSE(app->add_button->enabled);
  EXPECT_EQ(app->focus, std::optional<vimra::host::HitId>(5));
  app->add_friend_busy = false;
  tick();
  EXPECT_TRUE(app->search_box->enabled);
}

}  // namespace
}  // namespace qorvat::ui
