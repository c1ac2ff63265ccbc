// The dispatcher's frame: its blocks, the order it tests them in, the pending
// handle confirmation and the fallback.

#include <set>

#include "dispatch_fixture.hpp"
#include "qorvat/app/launch/unattended_switch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "vimra/host/widget.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// Gathers the hit id of each widget the app lets it visit, as a set for the block test to compare
// against.
class CollectIds final : public host::WidgetVisitor {
 public:
  void visit(host::Widget& w) override { ids.insert(w.hit_id()); }
  std::set<host::HitId> ids;
};

// A block is a range of ids, and a press is matched by the range it falls in. If two ranges
// overlapped, or a widget's id lay in one, a press could run the wrong action, so a new block or
// widget id must keep this test passing.
TEST_F(DispatchTest, BlocksAreDisjointAndClearOfEveryWidget) {
  CollectIds widgets;
  app->visit_widgets(widgets);
  for (const auto& b : app->chrome->buttons) {
    // The title is left out because the dispatcher acts on its id itself, opening the settings.
    if (b.hit_id != chrome_title_hit(*app)) widgets.ids.insert(b.hit_id);
  }
  widgets.ids.insert(app->thats_me_hit);
  widgets.ids.insert(app->not_me_hit);
  const auto blocks = dispatch_blocks(*app);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const BlockExtent& a = blocks[i];
    // Each block must have been given real ids first; the range checks say nothing about one
    // without a base.
    ASSERT_NE(a.base, host::kNoHit) << a.name;
    for (host::HitId id : widgets.ids) {
      EXPECT_FALSE(block_index(a.base, a.size, id)) << a.name << " holds widget id " << id;
    }
    for (std::size_t j = i + 1; j < blocks.size(); ++j) {
      const BlockExtent& b = blocks[j];
      // Ranges exclude their end: a block with base 10 and size 5 holds 10 to 14, and the next may
      // start at 15.
      const bool apart = a.base + a.size <= b.base || b.base + b.size <= a.base;
      EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
    }
  }
}

TEST_F(DispatchTest, IdZeroAndAbsentBlocksReachTheFallback) {
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::you));
  EXPECT_EQ(press(host::kNoHit), host::request::kHandled) << "the click routing found no widget";
  EXPECT_TRUE(app->screen.is(ScreenTag::settings));
  // The id is kept before the block is made absent, so the press uses one that would have led back
  // from the settings.
  const host::HitId back = app->blocks.panel_back_hit;
  // An absent block has kNoHit as its base, the same value as a press on no widget, so a plain
  // comparison of ids would not do.
  app->blocks.panel_back_hit = host::kNoHit;
  EXPECT_EQ(press(back), host::request::kHandled);
  EXPECT_TRUE(app->screen.is(ScreenTag::settings)) << "an absent block never matches";
}

TEST_F(DispatchTest, ModifiersChangeNoAction) {
  for (host::Modifiers m : {host::kShift, host::kControl, host::kAlt, host::kSuper}) {
    app->screen = Screen::ready();
    // kNothing is the answer when the dispatcher took the press and the host has nothing to do;
    // kHandled is what the fallback returns.
    EXPECT_EQ(press(chrome_title_hit(*app), m), host::request::kNothing);
    EXPECT_EQ(app->screen, Screen::settings(static_cast<std::uint8_t>(SettingsPage::you))) << m;
    EXPECT_EQ(press(app->blocks.panel_back_hit, m), host::request::kNothing);
    EXPECT_EQ(app->screen, Screen::ready()) << m;
  }
}

// The check runs as a job, and its answer counts only once take_unattended_proof collects it.
// Until then a second press on Confirm must not queue another.
TEST_F(DispatchTest, ConfirmingTwiceDuringACheckStartsOneCheck) {
  app->handle_hasher = [](std::string_view h) {
    network::Key32 k{};
    // The fake hash is 3 in every byte for "alice" and 9 for any other handle, so only "alice"
    // matches the test identity.
    k.fill(h == "alice" ? 3 : 9);
    return k;
  };
  // While the dialog is open, proof_prompt holds the setting asked for, here 1 for on; 2 means no
  // dialog.
  app->proof_prompt = 1;
  // Starts as if an earlier try had failed, to show that a new check clears the error.
  app->proof_failed = true;
  app->handle_confirm_box->replace_text("alice");
  EXPECT_EQ(press(app->blocks.confirm_hit_base), host::request::kNothing);
  EXPECT_EQ(press(app->blocks.confirm_hit_base), host::request::kNothing);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_FALSE(app->proof_failed);
  EXPECT_TRUE(app->proof_wanted);
  run(0);
  EXPECT_TRUE(take_unattended_proof(*app));
  EXPECT_EQ(app->proof_prompt, 2) << "the test identity's handle hash is 0x03…";
  EXPECT_TRUE(app->unattended_reboot);
}

TEST_F(DispatchTest, AWrongHandleFailsTheCheckAndCancelClosesTheDialog) {
  app->handle_hasher = [](std::string_view) { return network::Key32{}; };
  app->proof_prompt = 0;
  app->handle_confirm_box->replace_text("mallory");
  press(app->blocks.confirm_hit_base);
  run(0);
  EXPECT_TRUE(take_unattended_proof(*app));
  EXPECT_TRUE(app->proof_failed);
  // The prompt keeps its value after a failure, so the dialog stays open for another try.
  EXPECT_EQ(app->proof_prompt, 0);
  // The second id of the block is Cancel, which also clears the error and the focus.
  press(app->blocks.confirm_hit_base + 1);
  EXPECT_EQ(app->proof_prompt, 2);
  EXPECT_FALSE(app->proof_failed);
  EXPECT_FALSE(app->focus);
}

// The dialog does not block the rest of the window: the title still opens the settings, while the
// prompt stays as it was and no check starts.
TEST_F(DispatchTest, OtherIdsWorkWhileAConfirmationIsPending) {
  app->proof_prompt = 1;
  app->screen = Screen::ready();
  press(chrome_title_hit(*app));
  EXPECT_EQ(app->screen, Screen::settings(static_cast<std::uint8_t>(SettingsPage::you)));
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(app->proof_prompt, 1);
}

TEST_F(DispatchTest, SettingsIdsNeverFallThrough) {
  const auto page = static_cast<std::uint8_t>(SettingsPage::vault);
  app->screen = Screen::settings(page);
  // Reading the flag also resets it, so the later check speaks only of the press in between.
  redraw_asked();
  // No slot of this page answers to 63, yet the press is claimed and asks for a redraw.
  EXPECT_EQ(press(app->blocks.settings_page_hit_base + 63), host::request::kNothing);
  EXPECT_EQ(app->screen, Screen::settings(page));
  EXPECT_TRUE(redraw_asked());
  std::vector<std::size_t> slots;
  // Handlers are found by page number and receive the offset within the block, so base + 5 arrives
  // as 5.
  app->dispatch_seams.settings_slots[page] = [&](QorvatApp&, std::size_t s, host::HostCtx&) { slots.push_back(s); };
  press(app->blocks.settings_page_hit_base + 5);
  EXPECT_EQ(slots, std::vector<std::size_t>{5});
  // Tab 1 of the signed-in list is Fleet.
  press(app->blocks.settings_tab_hit_base + 1);
  EXPECT_EQ(app->screen, Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet)));
  // A tab's index is its place in the signed-in list, not its page number: place 13 opens page 14.
  EXPECT_EQ(press(app->blocks.settings_tab_hit_base + 13), host::request::kNothing);
  EXPECT_EQ(app->screen, Screen::settings(14)) << "About, the last tab";
}

// On the ready screen Back has nowhere to go. It drops the focus but does not claim the press,
// which goes on to the fallback.
TEST_F(DispatchTest, BackOnReadyClearsTheFocusAndGoesOn) {
  app->screen = Screen::ready();
  app->set_focus(app->search_box->hit_id());
  EXPECT_EQ(press(app->blocks.panel_back_hit), host::request::kHandled) << "the fallback's answer";
  EXPECT_FALSE(app->focus);
  EXPECT_EQ(app->screen, Screen::ready());
}

// Unlike an unknown id, a text box's id is claimed, with kNothing as the answer, and leads to
// nothing but a redraw.
TEST_F(DispatchTest, ATextBoxIdOnlyRedraws) {
  app->screen = Screen::ready();
  redraw_asked();
  EXPECT_EQ(press(app->search_box->hit_id()), host::request::kNothing);
  EXPECT_TRUE(redraw_asked());
}

}  // namespace
}  // namespace qorvat::ui

namespace qorvat::ui {
namespace {

TEST_F(DispatchTest, TheUpdatesAndVaultTabsFetchWhatTheyShow) {
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::you));
  // Old notes are put in place to show that opening the tab drops them before the new ones arrive.
  app->update_notes = "old notes";
  // Signed in, tab 7 is Updates and tab 10 is Vault.
  press(app->blocks.settings_tab_hit_base + 7);
  EXPECT_EQ(app->screen, Screen::settings(static_cast<std::uint8_t>(SettingsPage::updates)));
  EXPECT_FALSE(app->update_notes);
  press(app->blocks.settings_tab_hit_base + 10);
  EXPECT_EQ(app->screen, Screen::settings(static_cast<std::uint8_t>(SettingsPage::vault)));
  // The jobs are queued and not run, so the list shows one fetch for each tab in the order of the
  // presses.
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].first, "release-notes");
  EXPECT_EQ(started[1].first, "vault-stats");
}

// The same slot number means different work on each page, so the screen is set before each press.
TEST_F(DispatchTest, ThePagesSlotsStartTheirWork) {
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::you));
  const std::size_t rows = app->profile_rows.size();
  app->custom_field_box->replace_text("Shoe size");
  press(app->blocks.settings_page_hit_base + 2);
  EXPECT_EQ(app->profile_rows.size(), rows + 1) << "\"Add\" made a custom field";
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::vault));
  press(app->blocks.settings_page_hit_base + 0);
  // The first request has not run and so still counts as under way, which makes the second press
  // start nothing.
  press(app->blocks.settings_page_hit_base + 0);
  ASSERT_EQ(started.size(), 1u) << "Refresh during a request starts none";
  EXPECT_EQ(started[0].first, "vault-stats");
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::diagnostics));
  press(app->blocks.settings_page_hit_base + 3);
  EXPECT_TRUE(app->log_viewer_open);
  // The list keeps growing through the test: the vault request is entry 0 and the log loader entry
  // 1.
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1].first, "log-loader");
  // The same slot closes the viewer and lets go of the loader's channel, although its job has not
  // run.
  press(app->blocks.settings_page_hit_base + 3);
  EXPECT_FALSE(app->log_viewer_open);
  EXPECT_FALSE(app->log_loader_channel);
}

}  // namespace
}  // namespace qorvat::ui
