// The molecule panel through the application's render: "Create a molecule!"
// and live Bind buttons without a local entry, two members hiding the
// creation, at most 32 candidates in 35 rows, a left molecule's inert
// buttons, Rename only with a title, the members in their colours and a held
// tab's fill.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/panels/molecule_panel.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "settings_page_testing.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// All bytes are `n` except the last, which is the tag. One `n` thus gives up to 256 different ids,
// enough to number a run of friends.
types::Id32 molecule_test_id(std::uint8_t n, std::uint8_t tag = 0) {
  types::Id32 id = base::testing::filled(n);
  id[31] = tag;
  return id;
}

// The starting point is an atom: one held group whose only member is us, with its conversation
// open and no local entry. The tests add friends, member records or a phase, draw a frame and read
// the texts and their hits from it.
class MoleculePanel : public testing::SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    app->live_session.emplace();
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(molecule_test_id(0x11)));
    own = *types::party_id(app->identity, false);
    // Comes before `add_member`, which writes into `molecules[0]`.
    app->molecules.push_back(groups::MoleculeRoster{group, {}});
    add_member(own, "me");
    app->conversations.push_back(groups::new_group_conversation(group, {own}));
    app->open_conversation = group;
    // The tests use the name box without checking it, so the setup stops here if it does not
    // exist.
    ASSERT_TRUE(app->molecule_name_box);
    show_tab(0);
  }
  void show_tab(std::uint8_t tab) {
    app->screen = Screen::molecule_panel(tab);
    app->panel_page = tab;
  }
  // The tag restarts at 0 with each call, so a second call in one test would repeat the ids and
  // the names.
  void add_friends(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      types::Contact& c = app->contacts.emplace_back();
      c.id = molecule_test_id(0x40, static_cast<std::uint8_t>(i));
      c.identity_key = c.id;
      c.friendship_id = molecule_test_id(0x41, static_cast<std::uint8_t>(i));
      c.published_name = "Friend " + std::to_string(i);
    }
  }
  // A member record in the held roster; standing is the conversation's.
  void add_member(const types::Id32& party, std::string name) {
    // The record is looked up by party and created if missing, so adding the same party again
    // would change its name and not add a row.
    groups::MemberRecord& m = app->molecules[0].records.members[party];
    m.m_party = party;
    m.m_name = std::move(name);
  }
  // Adds the local entry that the setup leaves out. Phase 3 means that we left the molecule.
  void set_phase(std::uint8_t phase) {
    groups::MoleculeLocal local;
    local.phase = phase;
    app->molecule_locals.emplace_back(group, local);
  }
  host::HitId slot(host::HitId s) const { return static_cast<host::HitId>(app->blocks.molecule_panel_hit_base + s); }
  // No hit is the answer both for a text that is not drawn and for one that is drawn but inert. A
  // test for an inert button therefore first checks that the text is there.
  host::HitId hit_of(std::string_view text) const {
    const auto* r = run(text);
    return r == nullptr ? host::kNoHit : hit_at(r->x, r->y);
  }

  types::Id32 group = molecule_test_id(0x70);
  types::Id32 own{};
};

TEST_F(MoleculePanel, WithoutALocalEntryItIsAMemberAtomThatCanGrow) {
  add_friends(2);
  // A title is needed for the Rename button to answer.
  app->molecule_name_box->replace_text("Book club");
  frame();
  ASSERT_NE(run("Create a molecule!"), nullptr);
  EXPECT_EQ(hit_of("Create a molecule!"), slot(kMoleculeCreateSlot));
  EXPECT_NE(run("Pick who to bind. The moment they bind, this atom is a molecule."), nullptr);
  EXPECT_EQ(hit_of("Rename"), slot(kMoleculeRenameSlot));
  EXPECT_NE(run("Newcomers see from when they bind \u00b7 era 0"), nullptr);
  const auto* me = run("you \u00b7 bound");
  ASSERT_NE(me, nullptr);
  // The colour comes from the pair of group and member, so the same person may look different in
  // another group.
  EXPECT_EQ(me->colour, party_colour(party_colour_key(group, own)));
  EXPECT_EQ(me->weight, 500);
  ASSERT_NE(run("Members"), nullptr);
  EXPECT_FLOAT_EQ(app->molecule_name_box->text_size, run("Members")->size) << "the title reads at the rows' size";

  show_tab(1);
  frame();
  // Candidates are offered in the order of the contacts, one slot after the other.
  EXPECT_EQ(hit_of("Friend 0"), slot(kMoleculeFirstCandidateSlot));
  EXPECT_EQ(hit_of("Friend 1"), slot(kMoleculeFirstCandidateSlot + 1));

  show_tab(2);
  frame();
  EXPECT_EQ(hit_of("Mute"), slot(kMoleculeMuteSlot));
  EXPECT_EQ(hit_of("Leave"), slot(kMoleculeLeaveSlot));
  app->leave_armed.press(Tap{});
  frame();
  EXPECT_EQ(hit_of("Tap again \u2014 leave"), slot(kMoleculeLeaveSlot));
}

TEST_F(MoleculePanel, TwoMembersNoLongerOfferTheCreation) {
  add_friends(1);
  add_member(app->contacts[0].identity_key, "Friend 0");
  // Both halves are needed: the member record gives the name, and the conversation's parties
  // decide whether it reads bound or left.
  app->conversations.back() = groups::new_group_conversation(group, {own, app->contacts[0].identity_key});
  frame();
  EXPECT_EQ(run("Create a molecule!"), nullptr);
  EXPECT_NE(run("Friend 0 \u00b7 bound"), nullptr);
  EXPECT_NE(run("you \u00b7 bound"), nullptr);
  // One row for each member record and six others: 2 + 6 here, and 4 + 6 = 10 in the next test.
  EXPECT_FLOAT_EQ(molecule_panel_rows(*app), 8.0f);
}

TEST_F(MoleculePanel, TheRosterListsEveryMemberRecordAndFadesThoseWhoLeft) {
  add_friends(3);
  const types::Id32 stays = app->contacts[0].identity_key, gone = app->contacts[1].identity_key;
  const types::Id32 unnamed = molecule_test_id(0x50);
  add_member(stays, "Bea");
  add_member(gone, "Cal");
  add_member(unnamed, "");
  // `gone` has a member record but is missing here, and that alone makes it read as left.
  app->conversations.back() = groups::new_group_conversation(group, {own, stays, unnamed});
  groups::GenesisRecord& genesis = app->molecules[0].records.genesis.emplace();
  // Turns the newcomers line from "from when they bind", its wording without a genesis record, to
  // "everything".
  genesis.gen_from_genesis = true;
  genesis.gen_title = "Book club";
  frame();

  const auto* bea = run("Bea \u00b7 bound");
  ASSERT_NE(bea, nullptr);
  EXPECT_EQ(bea->colour, party_colour(party_colour_key(group, stays)));
  EXPECT_EQ(bea->weight, 500);
  const auto* cal = run("Cal \u00b7 left");
  ASSERT_NE(cal, nullptr) << "a member who left stays listed";
  // The muted colour with a quarter of its opacity: the lower 24 bits are kept and the top byte is
  // divided by 4.
  EXPECT_EQ(cal->colour, (theme::kMuted & 0x00FFFFFFu) | ((theme::kMuted >> 24) / 4) << 24);
  EXPECT_EQ(cal->weight, 400);
  EXPECT_NE(run("Pending\u2026 \u00b7 bound"), nullptr);
  EXPECT_NE(run("you \u00b7 bound"), nullptr);
  EXPECT_EQ(run("Friend 0 \u00b7 bound"), nullptr) << "names come from the member records";
  EXPECT_NE(run("Newcomers see everything \u00b7 era 0"), nullptr);
  EXPECT_EQ(run("Create a molecule!"), nullptr);
  EXPECT_FLOAT_EQ(molecule_panel_rows(*app), 10.0f);
  const auto* title = run("Book club");
  ASSERT_NE(title, nullptr) << "the held title stands in the bar";
  EXPECT_LT(title->y, layout().top + layout().bar_height);
  EXPECT_EQ(title->colour, party_colour(party_colour_key(group, own)));

  show_tab(1);
  frame();
  EXPECT_EQ(run("Friend 0"), nullptr);
  EXPECT_EQ(run("Friend 1"), nullptr) << "a member who left is not offered again";
  // Slots count the friends on offer, not the contacts: the third friend takes the first slot
  // because the other two have member records.
  EXPECT_EQ(hit_of("Friend 2"), slot(kMoleculeFirstCandidateSlot));
}

TEST_F(MoleculePanel, FortyFriendsGiveThirtyFiveRowsAndThirtyTwoButtons) {
  add_friends(40);
  show_tab(1);
  // High enough to draw every row, so that the count below is limited by the panel and not by the
  // window.
  resize(900, 5000);
  frame();
  std::size_t buttons = 0;
  for (std::size_t i = 0; i < 40; ++i) {
    if (run("Friend " + std::to_string(i)) != nullptr) ++buttons;
  }
  EXPECT_EQ(buttons, 32u);
  EXPECT_EQ(hit_of("Friend 31"), slot(kMoleculeFirstCandidateSlot + 31));
  // The 32 candidates and three more rows; the eight friends beyond the limit take no space.
  EXPECT_FLOAT_EQ(molecule_panel_rows(*app), 35.0f);
  resize(900, 600);
  frame();
  const SettingsLayout l = layout();
  // The scroll range is the height of all rows, 35 times 1.25 units, less 0.94 of the space under
  // the bar. The window was made low again so that the rows overflow it.
  EXPECT_FLOAT_EQ(app->settings_scroll_b_max, 35 * 1.25f * l.unit - 0.94f * (l.height - l.bar_height));
}

TEST_F(MoleculePanel, AfterLeavingRenameAndBindAreInert) {
  add_friends(1);
  set_phase(3);
  app->molecule_name_box->replace_text("Book club");
  frame();
  ASSERT_NE(run("Rename"), nullptr);
  EXPECT_EQ(hit_of("Rename"), host::kNoHit);
  // We are still the only member on record, which would offer the creation had we not left.
  EXPECT_EQ(run("Create a molecule!"), nullptr);
  show_tab(1);
  frame();
  ASSERT_NE(run("Friend 0"), nullptr);
  EXPECT_EQ(hit_of("Friend 0"), host::kNoHit);
  show_tab(2);
  frame();
  EXPECT_NE(run("You left this molecule."), nullptr);
  EXPECT_EQ(run("Leave"), nullptr);
  // Muting still works after leaving.
  EXPECT_EQ(hit_of("Mute"), slot(kMoleculeMuteSlot));
}

TEST_F(MoleculePanel, ABlankTitleKeepsRenameInert) {
  // An ideographic space and a tab count as blank just as plain spaces do. One visible character
  // is enough, even with spaces around it.
  for (const auto& [title, live] : {std::pair{"", false}, {"   ", false}, {"\u3000\t", false}, {" x ", true}}) {
    app->molecule_name_box->replace_text(title);
    frame();
    EXPECT_EQ(hit_of("Rename") == slot(kMoleculeRenameSlot), live) << '"' << title << '"';
  }
}

TEST_F(MoleculePanel, AHeldTabIsFilled) {
  frame();
  const auto* bind = run("Bind");
  ASSERT_NE(bind, nullptr);
  // Copied out, because the pixel is read only after another frame has been drawn.
  const float y = bind->y;
  EXPECT_EQ(hit_at(bind->x + 2, y), app->blocks.molecule_tab_hit_base + 1);
  pressed = app->blocks.molecule_tab_hit_base + 1;
  frame();
  // Taken near the left edge at the tab's height, to read the fill and not the letters.
  const std::uint32_t fill = pixel(5, static_cast<std::size_t>(y));
  for (int shift : {0, 8, 16}) {
    // Each colour channel may be off by 2, and the top byte is not compared.
    EXPECT_NEAR(static_cast<int>((fill >> shift) & 0xFFu), static_cast<int>((0xFFBEB860u >> shift) & 0xFFu), 2) << shift;
  }
}

}  // namespace
}  // namespace qorvat::ui
