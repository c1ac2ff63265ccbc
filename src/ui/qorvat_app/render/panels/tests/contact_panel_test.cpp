// The contact panel through the application's render: the name in the bar,
// the About lines of a friend without a name and of the notes-to-self
// conversation, the device count, Between you with rows and presence, the
// sibling's Manage hint, the armed buttons and the molecule picker's ids.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_panel.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_list.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/orven_time.hpp"
#include "settings_page_testing.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// Friends, chains, devices and groups all take their ids from this one byte, so ids that must
// differ within a test need different numbers.
types::Id32 panel_id(std::uint8_t n) { return base::testing::filled(n); }

// A test changes the application's state, calls `frame()` and then asks about the texts in `runs`
// and the hits at their places. The answers describe the last frame drawn, so each change needs a
// new frame first, and the run pointers are fetched again after it.
class ContactPanel : public testing::SettingsPageTest {
 protected:
  // The session and the seed are set before the first frame. `own` depends on the seed and is what
  // later separates the notes-to-self contact from a friend.
  void SetUp() override {
    SettingsPageTest::SetUp();
    app->live_session.emplace();
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(panel_id(0x11)));
    own = *types::party_id(app->identity, false);
  }
  // A contact whose conversation is open on the panel's tab.
  types::Contact& open(types::Contact c, std::uint8_t tab) {
    // Built before the contact is moved from. The token is taken only afterwards, from the contact
    // as the application holds it, and selects the open conversation.
    app->conversations.push_back(session::contact_conversation(c, own));
    app->contacts.push_back(std::move(c));
    types::Contact& added = app->contacts.back();
    app->open_conversation = contact_token(*app, added);
    show_tab(tab);
    // The reference points into the application's contacts, so it holds only until another contact
    // is added.
    return added;
  }
  // The tab is held in two places, the screen and `panel_page`, and both are set so that they
  // agree.
  void show_tab(std::uint8_t tab) {
    app->screen = Screen::contact_panel(tab);
    app->panel_page = tab;
  }
  // The friendship takes the next number, so friend 0x21 has chain 0x22. Left without a name, the
  // friend is one who has not shared it yet.
  static types::Contact friend_of(std::uint8_t n, std::string name = {}) {
    types::Contact c;
    c.id = panel_id(n);
    c.identity_key = panel_id(n);
    c.published_name = std::move(name);
    c.friendship_id = panel_id(static_cast<std::uint8_t>(n + 1));
    return c;
  }
  // The page's texts (right of the column), top to bottom.
  std::vector<std::string> page_texts() const {
    // Collects pointers, not copies, so the runs must stay unchanged until the texts are taken out
    // below.
    std::vector<const vimra::text::DrawnRun*> found;
    const float x = layout().panel.x;
    const float bar = layout().top + layout().bar_height;
    for (const auto& r : runs) {
      if (r.x > x && r.y > bar) found.push_back(&r);
    }
    // Ordered by height alone. The sort is not stable, so two texts at the same height may come
    // out either way round.
    std::ranges::sort(found, {}, [](const auto* r) { return r->y; });
    std::vector<std::string> out;
    for (const auto* r : found) out.push_back(r->text);
    return out;
  }
  bool shows(std::string_view text) const { return run(text) != nullptr; }
  // A page line drawn whole or wrapped in two.
  bool shows_line(std::string_view text) const {
    const std::vector<std::string> texts = page_texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Joins direct neighbours with one space, as the wrap took one out. A line broken into three
      // parts is not found.
      if (texts[i] == text || (i + 1 < texts.size() && texts[i] + " " + texts[i + 1] == text)) return true;
    }
    return false;
  }
  // The run of `text` centred in the bar over the divider.
  const vimra::text::DrawnRun* bar_title(std::string_view text) const {
    for (const auto& r : runs) {
      // The position is compared exactly: a title stands at a third of the window's width. The
      // same text elsewhere on the page does not count.
      if (r.text == text && r.x == layout().width / 3 && r.y < layout().top + layout().bar_height) return &r;
    }
    return nullptr;
  }

  types::Id32 own{};
};

TEST_F(ContactPanel, AFriendWithoutANameIsPendingAndNotSharedYet) {
  const types::Contact& c = open(friend_of(0x21), 0);
  frame();
  // The bar already shows the pseudonym while the page says that the name is not shared yet.
  const auto* title = bar_title(zemk::pseudonym_words(c.identity_key));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->colour, contact_name_colour(*app, c));
  // This grey is for a contact with no party besides us; a friend without a name still gets a
  // colour of their own.
  EXPECT_NE(title->colour, 0xFF4B4B4Bu);
  const std::vector<std::string> expected = {
      "name: not shared yet",
      "avatar: not shared yet",
      "identity not yet folded (first contact still settling)",
      "What they share with you",
      "Identity",
      "always \u201c" + zemk::pseudonym_words(c.identity_key) + "\u201d \u2014 derived from their identity, can\u2019t be changed",
  };
  // At this width the last line is wrapped in two within its row.
  std::vector<std::string> texts = page_texts();
  // Six rows but seven texts, because the last row holds two. They are joined before the
  // comparison.
  ASSERT_EQ(texts.size(), expected.size() + 1);
  texts[texts.size() - 2] += " " + texts.back();
  texts.pop_back();
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(run("What they share with you")->colour, theme::kInk);
  // The three tabs answer with their ids.
  const auto* manage = run("Manage");
  ASSERT_NE(manage, nullptr);
  // A tab answers with the base plus its index, so Manage, the third, is at 2. The point is moved
  // 2 to the right to lie inside the word.
  EXPECT_EQ(hit_at(manage->x + 2, manage->y), app->blocks.panel_tab_hit_base + 2);
}

TEST_F(ContactPanel, ALineWiderThanTheColumnWrapsWithinItsRow) {
  const types::Contact& c = open(friend_of(0x21), 0);
  frame();
  const ui::SettingsLayout l = layout();
  const float right = l.content.x + l.content.w;
  const std::vector<std::string> texts = page_texts();
  // Guards the index `size() - 2` below, which would wrap around on a shorter list.
  ASSERT_GE(texts.size(), 2u);
  const auto* first = run(texts[texts.size() - 2]);
  const auto* second = run(texts.back());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->text + " " + second->text, "always \u201c" + zemk::pseudonym_words(c.identity_key) +
                                                  "\u201d \u2014 derived from their identity, can\u2019t be changed");
  for (const auto* r : {first, second, run("name: not shared yet")}) {
    ASSERT_NE(r, nullptr);
    // Measured with the size and weight the run was drawn with, since wrapped lines are set
    // smaller than the others. `x` is the left edge here, so `x + width` is where the text ends.
    const float width = renderer.measure(r->text, ui::oxanium_style(r->size, 0, r->weight));
    EXPECT_LE(r->x + width, right) << r->text;
  }
  // Rows are 1.25 units apart; a smaller distance means that the second line did not take a row of
  // its own.
  EXPECT_LT(second->y - first->y, 1.25f * l.unit) << "both lines stand in one row";
  // A line that fits keeps the row's size.
  EXPECT_GT(run("name: not shared yet")->size, first->size);
}

TEST_F(ContactPanel, TheIdentityLineCountsAtLeastOneDevice) {
  types::Contact c = friend_of(0x22, "Ada");
  // With a pinned genesis the identity line speaks of the pin; without one it reads "not yet
  // folded", as in the first test.
  c.pin_genesis = panel_id(0x99);
  // No further contact is added, so the reference stays good while the loop changes the fleet in
  // place.
  types::Contact& shown = open(std::move(c), 0);
  const std::pair<std::size_t, std::string> cases[] = {
      {0, "identity pinned since first fold \u00b7 1 device in their fleet"},
      {1, "identity pinned since first fold \u00b7 1 device in their fleet"},
      {3, "identity pinned since first fold \u00b7 3 devices in their fleet"},
  };
  for (const auto& [count, text] : cases) {
    // The same id is repeated, so the line counts entries and not different devices. An empty
    // fleet still reads as 1 device, and the plural starts above that.
    shown.fleet_members.assign(count, panel_id(0x30));
    frame();
    EXPECT_TRUE(shows(text)) << count;
  }
  EXPECT_TRUE(shows("name: \u201cAda\u201d (their published name)"));
  EXPECT_NE(bar_title("Ada"), nullptr);
}

TEST_F(ContactPanel, TheNotesToSelfConversationHasNoLegendAndNoBind) {
  types::Contact self;
  self.id = panel_id(0x40);
  // Our own id as the identity key is what makes this the notes-to-self conversation. It has no
  // friendship either, so no chain stands behind it.
  self.identity_key = own;
  self.online = true;
  open(std::move(self), 0);
  frame();
  EXPECT_TRUE(shows("your own notes-to-self conversation"));
  EXPECT_TRUE(shows("no ceremony, no chain \u2014 rows ride your fleet key"));
  // Titled, as every contact without a published name, by its pseudonym.
  ASSERT_NE(bar_title(zemk::pseudonym_words(own)), nullptr);
  EXPECT_EQ(bar_title(zemk::pseudonym_words(own))->colour, 0xFF4B4B4Bu);

  show_tab(1);
  frame();
  EXPECT_TRUE(shows("no chain \u2014 delivered by definition"));
  EXPECT_TRUE(shows("always reachable (this is you)"));
  // The legend explains the links to another party, and there is none here.
  EXPECT_FALSE(shows("green LAN \u00b7 blue Direct \u00b7 amber WAN \u00b7 grey Relay"));
  EXPECT_TRUE(shows("these rows should match on every one of your devices"));

  show_tab(2);
  frame();
  EXPECT_TRUE(shows("Boot"));
  EXPECT_TRUE(shows_line("removes your notes from every device; add your own handle again any time to start a new one"));
  EXPECT_TRUE(shows("Clear waves"));
  // Binding needs someone else to bind, so the button is left out while Boot and Clear waves
  // remain.
  EXPECT_FALSE(shows("Bind into a molecule"));
}

TEST_F(ContactPanel, BetweenYouCountsRowsAndShowsThePresence) {
  types::Contact c = friend_of(0x23, "Bo");
  c.online = true;
  // With this address an online contact is shown as Direct, both in the text and in its colour,
  // although the address is a private one.
  c.ip = network::SocketAddr::v4({192, 168, 49, 7}, 4000);
  c.chain_woven = true;
  open(std::move(c), 1);
  conversation::Conversation& conv = app->conversations.back();
  // Row times are in ticks, so a day of 86,400 seconds is converted before it is used as an
  // offset.
  const std::int64_t day = 86'400 * qxd::OrvenTime::ticks_per_second;
  // Two rows go out and one comes in, and only the first is delivered. From the first to the last
  // is two days and 5 ticks, which the page counts as 3 days.
  for (const auto& [t, out, delivered] : {std::tuple{0ll, true, true}, {day / 2, false, false}, {2 * day + 5, true, false}}) {
    conversation::MessageRow& row = conv.rows.emplace_back();
    row.timestamp = 1000 + t;
    row.is_outgoing = out;
    row.delivered = delivered;
  }
  frame();
  const std::vector<std::string> expected = {
      "Between you",
      "3 messages \u00b7 2 sent \u00b7 1 received",
      "1 of your messages delivered",
      "chatting across 3 days",
      "chain woven \u2014 secured end-to-end",
      "online \u00b7 Direct",
      "green LAN \u00b7 blue Direct \u00b7 amber WAN \u00b7 grey Relay",
      "these rows should match on every one of your devices",
  };
  EXPECT_EQ(page_texts(), expected);
  EXPECT_EQ(run("online \u00b7 Direct")->colour, theme::kLinkDirect);
  const float t = layout().title_size;
  // The legend is set at 0.8 of the title size, smaller than the line it explains.
  EXPECT_FLOAT_EQ(run("green LAN \u00b7 blue Direct \u00b7 amber WAN \u00b7 grey Relay")->size, 0.8f * t);

  // `conv` is the application's own conversation, so emptying it changes what the next frame
  // counts. The count, the chain line and the presence line all switch to their other wording at
  // once.
  conv.rows.clear();
  app->contacts.back().online = false;
  app->contacts.back().chain_woven = false;
  app->contacts.back().clutch_state = types::ClutchState::AwaitingProof;
  frame();
  EXPECT_TRUE(shows("history: idle (no sweep this session)"));
  EXPECT_TRUE(shows("sent our proof \u00b7 waiting for theirs"));
  EXPECT_TRUE(shows("offline"));
}

TEST_F(ContactPanel, ASiblingsManageTabShowsOnlyTheFleetHint) {
  app->identity.fleet_party_id = panel_id(0x55);
  types::Contact c = friend_of(0x24);
  // The contact keeps its friendship id and would otherwise get the friend's buttons. Comparing
  // the complete list of texts shows that no Boot, Bind or clear button is left.
  c.sibling = true;
  c.pubkey = panel_id(0x25);
  c.sibling_participant_count = 1;
  open(std::move(c), 2);
  frame();
  const std::vector<std::string> expected = {"Manage",
                                             "a fleet device leaves by its own request \u2014 see Settings \u2192 Fleet"};
  EXPECT_EQ(page_texts(), expected);
}

TEST_F(ContactPanel, ArmedButtonsAskToTapAgain) {
  open(friend_of(0x26, "Cy"), 2);
  frame();
  const auto* boot = run("Boot");
  ASSERT_NE(boot, nullptr);
  EXPECT_EQ(hit_at(boot->x, boot->y), app->blocks.boot_hit);
  const auto* bind = run("Bind into a molecule");
  ASSERT_NE(bind, nullptr);
  EXPECT_EQ(hit_at(bind->x, bind->y), app->blocks.boot_hit + 1);

  // Pressing once arms a button without acting. The arming is state of the application and shows
  // up with the next frame.
  app->boot_armed.press(Tap{});
  app->clear_armed.press(ClearArm::history);
  frame();
  const auto* armed = run("Tap again \u2014 boot them");
  ASSERT_NE(armed, nullptr);
  EXPECT_EQ(hit_at(armed->x, armed->y), app->blocks.boot_hit);
  // `shows` looks for the exact text, so the armed wording does not count as "Boot". The hit id
  // stays the same, so the second tap reaches the same button.
  EXPECT_FALSE(shows("Boot"));
  const auto* clear = run("Tap again \u2014 clear everything");
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(hit_at(clear->x, clear->y), app->blocks.boot_hit + 3);
  // Arming the clearing of the history leaves the other clear button as it was.
  EXPECT_TRUE(shows("Clear waves"));
}

TEST_F(ContactPanel, ThePickerOffersTwelveGroupsAndNotOnesAlreadyHeld) {
  const types::Contact& c = open(friend_of(0x27, "Di"), 2);
  app->bind_picker_open = true;
  frame();
  EXPECT_TRUE(shows("No atoms yet. Tap New atom on the contacts screen."));

  // Tall enough for every row, since a text outside the window could not be checked for its hit.
  resize(900, 4000);
  for (std::uint8_t g = 0; g < 14; ++g) {
    const types::Id32 gid = panel_id(static_cast<std::uint8_t>(0x60 + g));
    app->molecules.push_back(groups::MoleculeRoster{gid, {}});
    // Membership is given through the conversation; the roster itself stays empty. Alone with us a
    // group counts as an atom, and group 1 also holds the friend.
    std::vector<types::Id32> members = {own};
    if (g == 1) members.push_back(c.identity_key);  // already bound over this friend's chain
    app->conversations.push_back(groups::new_group_conversation(gid, members));
  }
  frame();
  EXPECT_TRUE(shows("Whoever you pick is offered a bond over your conversation with them; they bind by tapping Bind."));
  std::vector<const vimra::text::DrawnRun*> labels = runs_of(" \u00b7 atom");
  // From top to bottom, so that `labels[g]` is the label of group `g`.
  std::ranges::sort(labels, {}, &vimra::text::DrawnRun::y);
  ASSERT_EQ(labels.size(), 14u);
  const host::HitId base = app->blocks.bind_picker_hit_base;
  // The id is the base plus 4 plus the place in the list. Group 1 gives no hit but keeps its
  // number, so group 11 answers with 15 and not with 14. All fourteen are drawn, and those after
  // the twelfth are inert.
  EXPECT_EQ(hit_at(labels[0]->x, labels[0]->y), base + 4);
  EXPECT_EQ(hit_at(labels[1]->x, labels[1]->y), host::kNoHit) << "the friend's chain is there already";
  EXPECT_EQ(hit_at(labels[11]->x, labels[11]->y), base + 15);
  EXPECT_EQ(hit_at(labels[12]->x, labels[12]->y), host::kNoHit) << "the thirteenth group";
  EXPECT_EQ(hit_at(labels[13]->x, labels[13]->y), host::kNoHit);
  EXPECT_FLOAT_EQ(contact_panel_rows(*app), 24.0f);
}

}  // namespace
}  // namespace qorvat::ui
