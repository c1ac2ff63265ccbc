// Moving between screens by presses: a table of (screen, presses) to the
// screen, focus and arms they leave, and the actions behind the panels.

#include "base/testing/bytes.hpp"
#include "dispatch_fixture.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;
using base::testing::filled;

// Where a press lands: a block and an index in it.
enum class At { back, title, contact_row, molecule_row, pill, panel_tab, boot, molecule_tab, molecule_slot, start_fresh };

// The index counts from the start of the block; back, title and start_fresh are single ids and
// ignore it.
struct Press {
  At at;
  std::size_t index = 0;
};

// One table row: the state to start from, the presses, and what must hold after the last of them.
// Rows fill the members by position and leave off the tail, whose defaults mean nothing armed,
// nothing called and an answer of kNothing. A member added in the middle would shift the values of
// the rows that spell out the tail.
struct Case {
  std::string name;
  Screen from;
  bool conversation_open = false;  // the friend's conversation is open
  bool molecule_open = false;      // the test molecule's conversation is open
  std::vector<Press> presses;
  Screen to;
  bool boot_armed = false;
  std::optional<ClearArm> clear_armed;
  bool leave_armed = false;
  std::size_t boots = 0, leaves = 0, clears = 0;
  host::HostRequest last_answer = host::request::kNothing;
};

// Adds one molecule to the base fixture's contacts and replaces booting and leaving with counters,
// so a completed second press shows up as a number and has no other effect.
class Navigation : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    // The key filled(0x77) is also what the table test puts in open_conversation to have this
    // molecule's conversation open.
    app->molecules.push_back(groups::MoleculeRoster{filled(0x77), {}});
    app->dispatch_seams.boot_contact = [this](QorvatApp&, std::size_t) { ++boots; };
    // Returning false reports a leave that failed, which is why pressing Leave twice must count
    // one leave and stay on the molecule panel.
    app->dispatch_seams.leave_molecule = [this](QorvatApp&, std::size_t) {
      ++leaves;
      return false;
    };
  }

  // Ids are read from the app at the moment of the press. The title's id is computed from the
  // app's current state, so a sequence must be resolved press by press and not all at once
  // beforehand.
  host::HitId id_of(Press p) {
    const HitBlocks& b = app->blocks;
    // There is no default, so a compiler that checks enum switches can point out an enumerator
    // added to At without a case. The return after the switch covers values outside the enum.
    switch (p.at) {
      case At::back: return b.panel_back_hit;
      case At::title: return chrome_title_hit(*app);
      case At::contact_row: return static_cast<host::HitId>(b.contact_row_hit_base + p.index);
      case At::molecule_row: return static_cast<host::HitId>(b.molecule_row_hit_base + p.index);
      case At::pill: return static_cast<host::HitId>(b.filter_pill_hit_base + p.index);
      case At::panel_tab: return static_cast<host::HitId>(b.panel_tab_hit_base + p.index);
      case At::boot: return static_cast<host::HitId>(b.boot_hit + p.index);
      case At::molecule_tab: return static_cast<host::HitId>(b.molecule_tab_hit_base + p.index);
      case At::molecule_slot: return static_cast<host::HitId>(b.molecule_panel_hit_base + p.index);
      case At::start_fresh: return app->start_fresh_hit;
    }
    return host::kNoHit;
  }

  std::size_t boots = 0, leaves = 0;
};

TEST_F(Navigation, PressesMoveBetweenScreens) {
  const auto settings = [](SettingsPage p) { return Screen::settings(static_cast<std::uint8_t>(p)); };
  // In the boot block, index 0 is Boot, 2 is Clear waves and 3 is Clear history; in the molecule
  // panel, slot 0 is Leave and 3 is Create a molecule. With two contacts and one molecule, contact
  // row 2 and molecule row 1 are the first past the end, and such a press answers kHandled where
  // one that is taken answers kNothing.
  const std::vector<Case> cases = {
      {"Ready's title opens You", Screen::ready(), false, false, {{At::title}}, settings(SettingsPage::you)},
      {"Launch's title opens About", Screen::launch(LaunchStatus::Idle), false, false, {{At::title}}, Screen::settings(14)},
      {"back from Settings signed in", settings(SettingsPage::vault), false, false, {{At::back}}, Screen::ready()},
      {"a contact row opens its conversation", Screen::ready(), false, false, {{At::contact_row, 0}},
       Screen::conversation()},
      {"back from the conversation", Screen::conversation(), true, false, {{At::back}}, Screen::ready()},
      {"a row past the contacts falls through", Screen::ready(), false, false, {{At::contact_row, 2}}, Screen::ready(),
       false, {}, false, 0, 0, 0, host::request::kHandled},
      {"a molecule row past the list falls through", Screen::ready(), false, false, {{At::molecule_row, 1}},
       Screen::ready(), false, {}, false, 0, 0, 0, host::request::kHandled},
      {"a molecule row opens its conversation", Screen::ready(), false, false, {{At::molecule_row, 0}},
       Screen::conversation()},
      {"the title opens the contact panel", Screen::conversation(), true, false, {{At::title}}, Screen::contact_panel(0)},
      {"the title opens the molecule panel", Screen::conversation(), false, true, {{At::title}},
       Screen::molecule_panel(0)},
      {"Boot arms", Screen::contact_panel(0), true, false, {{At::boot, 0}}, Screen::contact_panel(0), true},
      {"Boot twice boots", Screen::contact_panel(0), true, false, {{At::boot, 0}, {At::boot, 0}},
       Screen::contact_panel(0), false, {}, false, 1},
      {"a tab disarms Boot", Screen::contact_panel(0), true, false, {{At::boot, 0}, {At::panel_tab, 2}},
       Screen::contact_panel(2)},
      {"back disarms Boot", Screen::contact_panel(0), true, false, {{At::boot, 0}, {At::back}}, Screen::conversation()},
      {"Clear waves then Clear history re-arms", Screen::contact_panel(0), true, false,
       {{At::boot, 2}, {At::boot, 3}}, Screen::contact_panel(0), false, ClearArm::history},
      {"Clear waves disarms Boot", Screen::contact_panel(0), true, false, {{At::boot, 0}, {At::boot, 2}},
       Screen::contact_panel(0), false, ClearArm::waves},
      {"Leave twice with a failing leave stays", Screen::molecule_panel(2), false, true,
       {{At::molecule_slot, 0}, {At::molecule_slot, 0}}, Screen::molecule_panel(2), false, {}, false, 0, 1},
      {"a tab disarms Leave", Screen::molecule_panel(2), false, true, {{At::molecule_slot, 0}, {At::molecule_tab, 1}},
       Screen::molecule_panel(1)},
      {"Create a molecule shows Bind", Screen::molecule_panel(0), false, true, {{At::molecule_slot, 3}},
       Screen::molecule_panel(1)},
      {"back from the molecule panel", Screen::molecule_panel(0), false, true, {{At::molecule_slot, 0}, {At::back}},
       Screen::conversation()},
  };
  // All cases share one app, so the screen, the open conversation, the three arms and the counters
  // are set anew each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->screen = c.from;
    app->open_conversation.reset();
    if (c.conversation_open) open_conversation_of(kFriend);
    if (c.molecule_open) app->open_conversation = filled(0x77);
    // Without this, the arm left by "Boot arms" would turn the first press of "Boot twice boots"
    // into a confirmation and its second press into a new arm, so the case would end armed.
    app->boot_armed.disarm();
    app->clear_armed.disarm();
    app->leave_armed.disarm();
    boots = leaves = 0;
    host::HostRequest answer = host::request::kNothing;
    // Each press overwrites the answer, so last_answer speaks for the final press of the sequence.
    for (const Press& p : c.presses) answer = press(id_of(p));
    EXPECT_EQ(app->screen, c.to);
    EXPECT_EQ(answer, c.last_answer);
    EXPECT_EQ(app->boot_armed.is_armed(), c.boot_armed);
    EXPECT_EQ(app->clear_armed.armed, c.clear_armed);
    EXPECT_EQ(app->leave_armed.is_armed(), c.leave_armed);
    EXPECT_EQ(boots, c.boots);
    EXPECT_EQ(leaves, c.leaves);
  }
}

// The two clear buttons share one arm that remembers which of them was pressed. Pressing 3, 2, 3
// arms history, then waves, then history again, and clears nothing; the fourth press matches the
// arm and clears. The row stays in the list and is marked deleted.
TEST_F(Navigation, ClearingTakesTheSecondPressOfTheSameButton) {
  open_conversation_of(kFriend);
  add_row(kFriend, 100);
  app->screen = Screen::contact_panel(0);
  press(app->blocks.boot_hit + 3);
  press(app->blocks.boot_hit + 2);
  press(app->blocks.boot_hit + 3);
  EXPECT_FALSE(conversation_of(kFriend).rows.at(0).deleted) << "each press re-armed another button";
  press(app->blocks.boot_hit + 3);
  EXPECT_TRUE(conversation_of(kFriend).rows.at(0).deleted);
  EXPECT_FALSE(app->clear_armed.is_armed());
}

// Each value that opening should reset is first given another one, so a check cannot pass on a
// default: unread 4, back-off 5, a shifted header and focus in the search box.
TEST_F(Navigation, OpeningAContactReadsPingsAndResetsTheHeader) {
  conversation_of(kFriend).unread = 4;
  app->set_focus(app->search_box->hit_id());
  app->contacts[kFriend].ping_backoff = 5;
  app->header_hide = {1, 2, 3};
  app->header_reveal = 7;
  std::vector<std::size_t> pinged, fetched;
  // The spawners are replaced by recorders, so the test sees which contact index was pinged and
  // fetched, and that each happened once.
  app->spawners.ping_contact_now = [&](AppState&, std::size_t c) { pinged.push_back(c); };
  app->spawners.spawn_fanout_fetch = [&](AppState&, std::size_t c) { fetched.push_back(c); };
  app->screen = Screen::ready();
  press(app->blocks.contact_row_hit_base + kFriend);
  EXPECT_EQ(app->open_conversation, conversation_of(kFriend).token);
  EXPECT_EQ(conversation_of(kFriend).unread, 0u);
  EXPECT_EQ(app->contacts[kFriend].ping_backoff, 0);
  EXPECT_EQ(app->header_hide, (std::array<float, 3>{}));
  // The reveal returns to the largest float, not to 0.
  EXPECT_EQ(app->header_reveal, std::numeric_limits<float>::max());
  EXPECT_FALSE(app->focus);
  EXPECT_EQ(pinged, std::vector<std::size_t>{kFriend});
  EXPECT_EQ(fetched, std::vector<std::size_t>{kFriend});
  ASSERT_TRUE(app->presence_question);
  EXPECT_EQ(app->presence_question->contact_id, app->contacts[kFriend].id);
}

// Pill 4 is a toggle, and turning it on scrolls the list to the top and focuses the search box if
// there is one. The test runs on, off and on again, with the box removed after the first press.
TEST_F(Navigation, NewAtomWithAndWithoutASearchBox) {
  app->screen = Screen::ready();
  app->ready_scroll = 40;
  press(app->blocks.filter_pill_hit_base + 4);
  EXPECT_TRUE(app->new_atom_mode);
  EXPECT_EQ(app->focus, app->search_box->hit_id());
  EXPECT_EQ(app->ready_scroll, 0);
  app->search_box.reset();
  press(app->blocks.filter_pill_hit_base + 4);
  EXPECT_FALSE(app->new_atom_mode);
  // The first press already set the scroll to 0, so it is moved away again for the second reset to
  // be visible.
  app->ready_scroll = 40;
  press(app->blocks.filter_pill_hit_base + 4);
  EXPECT_TRUE(app->new_atom_mode);
  EXPECT_FALSE(app->focus);
  EXPECT_EQ(app->ready_scroll, 0);
  // Pill 2 selects filter 2: the index in the block is the filter's value.
  press(app->blocks.filter_pill_hit_base + 2);
  EXPECT_EQ(app->list_filter, 2);
}

TEST_F(Navigation, StartFreshWipesOnTheSecondTapAndCopyWordsCopies) {
  std::size_t wipes = 0;
  // The wipe is counted instead of carried out, which lets the test go on using the app after the
  // second tap.
  app->dispatch_seams.clean_device = [&](QorvatApp&) { ++wipes; };
  app->screen = Screen::launch(LaunchStatus::Idle);
  app->pairing_words = "AmberBridgeCoral";
  press(app->start_fresh_hit);
  EXPECT_TRUE(app->start_fresh_armed.is_armed());
  EXPECT_EQ(wipes, 0u);
  // Copying falls between the two taps on Start fresh and must not disarm it, since the next tap
  // has to wipe. The words are kept run together and get a space before each inner capital when
  // copied.
  press(app->copy_words_hit);
  EXPECT_EQ(loop.windows().back()->clipboard, "Amber Bridge Coral");
  EXPECT_TRUE(app->words_copied);
  press(app->start_fresh_hit);
  EXPECT_EQ(wipes, 1u);
  EXPECT_FALSE(app->start_fresh_armed.is_armed());
}

// The window turns the copy down, so words_copied must stay false and the screen cannot claim a
// copy that did not happen.
TEST_F(Navigation, ARefusedCopyIsLoggedAndChangesNothing) {
  loop.windows().back()->clipboard_refused = true;
  app->pairing_words = "AmberBridge";
  press(app->copy_words_hit);
  EXPECT_FALSE(app->words_copied);
  EXPECT_EQ(lines_starting("clipboard: copy not wired").size(), 1u);
}

TEST_F(Navigation, RetryOnARevokedLaunchScreenFocusesTheHandle) {
  app->pair_words_box->replace_text("alice");
  app->screen = Screen::launch(LaunchStatus::Idle);
  app->set_focus(std::nullopt);
  // On the Idle screen the press must leave the focus empty, although the dispatcher is given the
  // very same id that works once the status is Revoked.
  press(app->reinstate_retry_hit);
  EXPECT_EQ(app->focus, std::nullopt) << "only while revoked";
  app->screen = Screen::launch(LaunchStatus::Revoked);
  press(app->reinstate_retry_hit);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  EXPECT_EQ(app->focus, app->pair_words_box->hit_id());
  // Anchor 0 and caret 5 select all of "alice", so typing replaces the old handle.
  EXPECT_EQ(app->pair_words_box->anchor, 0u);
  EXPECT_EQ(app->pair_words_box->caret, 5u);
}

TEST_F(Navigation, EscapeLeavesThePanelsAsTheBackLabelDoes) {
  open_conversation_of(kFriend);
  conversation_of(kFriend).unread = 2;
  app->screen = Screen::contact_panel(1);
  // The arm is set directly instead of by pressing Boot, so the case depends on the Escape path
  // alone.
  app->boot_armed.press(Tap{});
  // The key goes in through the chrome hook and not through press, yet it must disarm Boot and
  // mark the conversation read as it returns there.
  app->on_chrome_event(ce::Key{vimra::host::KeyEvent::named(vimra::host::NamedKey::escape)}, ctx);
  EXPECT_EQ(app->screen, Screen::conversation());
  EXPECT_FALSE(app->boot_armed.is_armed());
  EXPECT_EQ(conversation_of(kFriend).unread, 0u);
}

}  // namespace
}  // namespace qorvat::ui

namespace qorvat::ui {
namespace {

// The mask is filled by hand and no frame is drawn. Moves onto or off a row must ask for a
// repaint, while moves among other places must not, to spare needless frames.
TEST_F(Navigation, HoverOnTheRowsAndTheBackLabelRepaintsTheFrame) {
  app->screen = Screen::ready();
  const std::size_t w = static_cast<std::size_t>(app->chrome->width);
  // The mask is stored row by row, so y * width + x addresses a pixel: this is x 10, y 300, the
  // point the first PointerMoved names.
  app->chrome->mask.ids()[300 * w + 10] = app->blocks.contact_row_hit_base;
  app->chrome->mask.ids()[300 * w + 20] = app->search_box->hit_id();
  app->needs_redraw = false;
  app->on_chrome_event(ce::PointerMoved{10, 300}, ctx);
  EXPECT_TRUE(app->needs_redraw) << "onto a row";
  app->needs_redraw = false;
  app->on_chrome_event(ce::PointerMoved{20, 300}, ctx);
  EXPECT_TRUE(app->needs_redraw) << "off a row";
  app->needs_redraw = false;
  app->on_chrome_event(ce::PointerMoved{30, 300}, ctx);
  EXPECT_FALSE(app->needs_redraw) << "between other widgets";
  // The pointer is back on the row's pixel, which asked for a repaint before, so the held button
  // is the one difference.
  app->pointer_held = true;
  app->on_chrome_event(ce::PointerMoved{10, 300}, ctx);
  EXPECT_FALSE(app->needs_redraw) << "not while the button is held";
}

}  // namespace
}  // namespace qorvat::ui
