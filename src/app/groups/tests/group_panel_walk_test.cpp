// A new user's walk through the group actions on the program's own screens:
// "New atom", the name typed, Enter; then Leave and "Tap again — leave" on
// the molecule panel.

#include <gtest/gtest.h>

#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "base/testing/eventually.hpp"
#include "input_fixture.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/state/screen.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

class GroupPanelWalk : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x31)));
  }
  vimra::host::HostRequest press(vimra::host::HitId hit) { return app->dispatch_action(hit, 0, ctx); }
};

TEST_F(GroupPanelWalk, NewAtomFoundsTheTypedGroupAndTwoTapsOfLeaveGoBackToReady) {
  app->screen = Screen::ready();
  press(app->blocks.filter_pill_hit_base + 4);  // "New atom"
  ASSERT_TRUE(app->new_atom_mode);
  ASSERT_EQ(app->focus, app->search_box->hit_id());
  type("Book club");
  named(vimra::host::NamedKey::enter);
  // Founded on the tick that takes the founder's bundle from the seal worker;
  // until then the name waits in the field.
  EXPECT_TRUE(app->molecules.empty());
  EXPECT_TRUE(app->new_atom_mode);
  EXPECT_EQ(app->search_box->text(), "Book club");
  (void)redraw_asked();
  // A displayed frame's time passes: the tick's redraw is not held for the next frame.
  clock.advance(kFrameInterval);
  ASSERT_TRUE(base::testing::eventually([&] {
    tick();
    return !app->molecules.empty();
  }));
  EXPECT_TRUE(redraw_asked()) << "the opened conversation is drawn";
  ASSERT_EQ(app->molecules.size(), 1u);
  const types::Id32 g = app->molecules[0].molecule_id;
  EXPECT_EQ(groups::held_title(app->molecules[0].records), "Book club");
  EXPECT_TRUE(app->screen.is(ScreenTag::conversation));
  EXPECT_EQ(app->open_conversation, g);
  EXPECT_FALSE(app->new_atom_mode);

  app->screen = Screen::molecule_panel(2);
  frame();
  press(app->blocks.molecule_panel_hit_base + 0);  // "Leave"
  EXPECT_TRUE(app->leave_armed.is_armed());
  EXPECT_FALSE(app->screen.is(ScreenTag::ready));
  press(app->blocks.molecule_panel_hit_base + 0);  // "Tap again — leave"
  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  EXPECT_EQ(molecule_local_of(*app, g).phase, 3);
  EXPECT_EQ(app->molecules.size(), 1u) << "the left group's roster stays";
}

TEST_F(GroupPanelWalk, TheProgramsStartFillsEveryGroupSeam) {
  EXPECT_TRUE(app->input_seams.found_molecule);
  const DispatchSeams& s = app->dispatch_seams;
  EXPECT_TRUE(s.offer_molecule && s.leave_molecule && s.rename_molecule && s.toggle_molecule_mute && s.join_molecule);
}

}  // namespace
}  // namespace qorvat::ui
