// The compose box's controls in the application: when it takes a message, its
// links and the link button (pressed as the user presses it), and the marks a
// sent text carries.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_send.hpp"
#include "qorvat/ui/qorvat_app/input/keys.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"

namespace qorvat::testing {
namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

// Gives the tests their ways of making a conversation sendable or not: chains for a friendship, an
// opened group, typed text and a pressed link button. Each helper reaches the app anew when
// called, so it also works after open_vault() has run again.
class ComposeControls : public ConversationAppTest {
 protected:
  types::Contact& friend_contact() { return app->contacts[kFriend]; }
  types::Contact& sibling() { return app->contacts[kSibling]; }

  // Files chains under the friendship id `id`. Only `ready` puts a lane root into them; without it
  // the chains exist, but the cases below expect the box to refuse a message.
  void add_chains(const types::Id32& id, bool ready) {
    types::FriendshipChains chains;
    if (ready) chains.lane_root.emplace(filled(0x77));
    app->friendships.emplace_back(id, std::move(chains));
  }

  // Opens the group `id` held here; a phase puts its local record, `ready`
  // its chains (ready or not).
  void open_group(const types::Id32& id, std::optional<std::uint8_t> phase, std::optional<bool> ready) {
    // The conversation token, the roster, the local record and the chains all carry the same `id`,
    // which ties them to one group. An empty `phase` or `ready` adds no entry at all, which is a
    // different case from an entry that is not ready.
    app->conversations.push_back(conversation::Conversation::with_token(id, {}));
    app->molecules.push_back(groups::MoleculeRoster{.molecule_id = id});
    if (phase) app->molecule_locals.emplace_back(id, groups::MoleculeLocal{.phase = *phase});
    if (ready) add_chains(id, *ready);
    app->open_conversation = id;
  }

  // Replaces what the box holds, so a case in a loop does not build on the text of the one before.
  void type(std::string_view text) {
    app->compose_box->clear();
    app->compose_box->set_text(text, renderer);
  }

  // Presses the link button as a click does, then lets the program poll it.
  void press_link_button() {
    // Made on the first press only, so the press count goes on rising from case to case instead of
    // starting again.
    if (!app->link_button) app->link_button.emplace(41);
    ++app->link_button->press_count;
    ui::poll_button_counters(*app, ui::CounterOrder::pointer, ctx);
  }
};

TEST_F(ComposeControls, WhenTheOpenConversationTakesAMessage) {
  const types::Id32 group = filled(0x6A);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool enabled;
  };
  // The arrangements run inside the loop, once the vault is open. They therefore capture `this`
  // and take nothing from the app while the table is being built.
  const std::vector<Case> cases = {
      {"no open conversation", [this] { app->open_conversation.reset(); }, false},
      {"a friend without chain or weave", [] {}, false},
      {"a woven chain", [this] { friend_contact().chain_woven = true; }, true},
      {"ready chains",
       [this] {
         // The contact names the friendship and the chains are filed under that same id; the
         // chains count for this contact only because the two agree.
         friend_contact().friendship_id = filled(0x31);
         add_chains(filled(0x31), true);
       },
       true},
      {"chains not ready",
       [this] {
         friend_contact().friendship_id = filled(0x31);
         add_chains(filled(0x31), false);
       },
       false},
      {"rows held and a sibling to carry them", [this] { add_row(kFriend, 5); }, true},
      {"rows held, no sibling",
       [this] {
         add_row(kFriend, 5);
         // Takes the sibling away, so the same held row as in the case before has no device left
         // to carry it.
         app->contacts.pop_back();
       },
       false},
      {"nobody else takes part",
       [this] {
         // With our own party id as the friend's key, both sides of the conversation are us. It is
         // opened again after the change because a conversation's token is derived from its
         // parties.
         friend_contact().identity_key = *types::party_id(app->identity, false);
         open_conversation_of(kFriend);
       },
       true},
      {"a sibling with its ceremony complete",
       [this] {
         // No chains are added here: the completed ceremony alone has to enable the box. The next
         // case keeps the friendship id but leaves the ceremony state alone, and is refused.
         sibling().sibling_participant_count = 1;
         sibling().clutch_state = types::ClutchState::Complete;
         sibling().friendship_id = filled(0x32);
         open_conversation_of(kSibling);
       },
       true},
      {"a sibling still in its ceremony",
       [this] {
         sibling().friendship_id = filled(0x32);
         open_conversation_of(kSibling);
       },
       false},
      {"a group whose chains are ready", [this, group] { open_group(group, 2, true); }, true},
      {"a group with no local record", [this, group] { open_group(group, std::nullopt, true); }, true},
      {"a group this device left", [this, group] { open_group(group, 3, true); }, false},
      {"a group whose chains are not ready", [this, group] { open_group(group, 1, false); }, false},
      {"a group without chains", [this, group] { open_group(group, 1, std::nullopt); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own start: a woven chain or a removed contact left over from an earlier
    // one would change the answer.
    open_vault();
    open_conversation_of(kFriend);
    c.arrange();
    EXPECT_EQ(ui::compose_enabled(*app), c.enabled);
    // The send control follows it.
    type("hello");
    record.sends.clear();
    const bool sent = ui::send_compose_text(*app);
    // An enabled box is not enough for the send, which also needs a contact behind the open
    // conversation. Where there is none, the box may be enabled and the send still answers false.
    EXPECT_EQ(sent, c.enabled && ui::current_contact_index(*app).has_value());
    // An accepted send reaches the recorder only in the refold step, so the check for no sends
    // means something only after it has run.
    run_refold();
    if (!c.enabled) {
      EXPECT_TRUE(record.sends.empty());
    }
  }
}

TEST_F(ComposeControls, TheLinkButtonLabelsALinkAndTheSentRowCarriesIt) {
  open_conversation_of(kFriend);
  friend_contact().chain_woven = true;
  type("see https://example.org/a). and http://b.ex");
  // Spans are half-open. The first link starts after "see " at 4 and is 21 characters long, so it
  // ends at 25; the closing bracket and full stop after it are not part of it. The second runs
  // from 32 to 43.
  EXPECT_EQ(ui::compose_link_spans(*app), (Spans{{4, 25}, {32, 43}}));
  // Inside the first link (4 to 25), so that is the one the button takes.
  app->compose_box->caret = 5;
  press_link_button();
  EXPECT_EQ(app->compose_box->text(), "see example.org/a). and http://b.ex");
  ASSERT_EQ(app->compose_box->spans.size(), 1u);
  EXPECT_EQ(app->compose_box->spans[0].replaced, "https://example.org/a");
  EXPECT_EQ(app->compose_box->spans[0].colour, 0xFF4CFF01u);
  // The label is 8 characters shorter than the address, so the second link moves from 32 to 24 and
  // from 43 to 35.
  EXPECT_EQ(ui::compose_link_spans(*app), (Spans{{24, 35}})) << "a labelled link is no longer a typed one";
  EXPECT_EQ(log_lines_starting("COMPOSE: link button"),
            std::vector<std::string>{"COMPOSE: link button \u2014 https://example.org/a shown as example.org/a"});

  ASSERT_TRUE(ui::send_compose_text(*app));
  EXPECT_TRUE(record.sends.empty()) << "the send waits for the refold step";
  run_refold();
  ASSERT_EQ(record.sends.size(), 1u);
  EXPECT_EQ(record.sends[0].message.body, "see example.org/a). and http://b.ex");
  ASSERT_FALSE(conversation_of(kFriend).rows.empty());
  const MessageRow& row = conversation_of(kFriend).rows.back();
  EXPECT_EQ(row.timestamp, record.sends[0].stamp);
  EXPECT_EQ(row.content, "see example.org/a). and http://b.ex");
  // Both links become marks, the labelled one and the one still typed out. Positions count in the
  // text as shown and a mark has a length, not an end: 4 with 13 for "example.org/a", 24 with 11
  // for the second.
  ASSERT_EQ(row.marks.size(), 2u);
  EXPECT_EQ(row.marks[0], (conversation::RowMark{.kind = 1, .start = 4, .len = 13, .text = "https://example.org/a"}));
  EXPECT_EQ(row.marks[1], (conversation::RowMark{.kind = 1, .start = 24, .len = 11, .text = "http://b.ex"}));
  EXPECT_EQ(row.links.size(), 2u);
}

// What the box's message refers to travels in its row and its send; the box
// and its references empty once it is posted.
TEST_F(ComposeControls, TheSentRowCarriesWhatTheBoxRefersTo) {
  struct Case {
    const char* what;
    ui::ComposeRefs refs;
    std::size_t contact;
    std::uint8_t kind;
    std::int64_t time;
  };
  // Where two references are set, the reaction or the edit wins over the answer and its time is
  // the one carried: reply_to 40 with react_to 42 gives kind 3 and time 42.
  const Case cases[] = {
      {"a plain message", {}, kFriend, 0, 0},
      {"an answer", {.reply_to = 40}, kFriend, 1, 40},
      {"an edit", {.edit_of = 41}, kFriend, 2, 41},
      {"a reaction over an answer", {.reply_to = 40, .react_to = 42}, kFriend, 3, 42},
      {"an edit over an answer", {.reply_to = 40, .edit_of = 41}, kFriend, 2, 41},
      {"a command to a sibling", {}, kSibling, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_vault();
    // Both contacts are made able to send, so a case differs only in its contact and its
    // references.
    friend_contact().chain_woven = true;
    sibling().sibling_participant_count = 1;
    sibling().clutch_state = types::ClutchState::Complete;
    sibling().friendship_id = filled(0x32);
    open_conversation_of(c.contact);
    type("body");
    app->compose_refs = c.refs;
    record.sends.clear();
    ASSERT_TRUE(ui::send_compose_text(*app));
    // Box, references and row are checked before the refold step: posting empties the box and
    // stores the row at once, and only the send itself waits.
    EXPECT_TRUE(app->compose_box->text().empty());
    EXPECT_EQ(app->compose_refs, ui::ComposeRefs{});
    const MessageRow& row = conversation_of(c.contact).rows.back();
    EXPECT_EQ(row.content, "body");
    EXPECT_EQ(row.ref_kind, c.kind);
    EXPECT_EQ(row.ref_ts, c.time);
    run_refold();
    ASSERT_EQ(record.sends.size(), 1u);
    EXPECT_EQ(record.sends[0].contact, c.contact);
    EXPECT_EQ(record.sends[0].stamp, row.timestamp);
    EXPECT_EQ(record.sends[0].message.ref_kind, c.kind);
    EXPECT_EQ(record.sends[0].message.ref_ts, c.time);
  }
}

TEST_F(ComposeControls, TheLinkButtonTakesTheLinkAtTheCaretElseTheLast) {
  struct Case {
    const char* text;
    std::size_t caret;
    const char* after;
  };
  const Case cases[] = {
      {"https://a.ex/ x https://b.ex/", 3, "a.ex x https://b.ex/"},
      {"https://a.ex/ x https://b.ex/", 13, "a.ex x https://b.ex/"},  // the end counts as inside
      {"https://a.ex/ x https://b.ex/", 15, "https://a.ex/ x b.ex"},
      {"https://host/", 0, "host"},
      {"https:/// nothing", 0, "https:/// nothing"},
      {"no links", 2, "no links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    type(c.text);
    app->compose_box->caret = c.caret;
    press_link_button();
    EXPECT_EQ(app->compose_box->text(), c.after);
  }
}

}  // namespace
}  // namespace qorvat::testing
