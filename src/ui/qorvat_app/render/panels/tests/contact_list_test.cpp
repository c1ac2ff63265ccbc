// The contact list: which entries a tab and a search show, their order
// (unread first, then newest, ties in production order), the status line,
// the ring around an avatar and the named parties.

#include <gtest/gtest.h>

#include <vector>

#include "app_testing.hpp"
#include "group_roster_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_list.hpp"
#include "vimra/paint/colour.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

// Every byte of the id is `b`, so two ids are equal exactly when their numbers are, and a test can
// name a party, a token or a group by one small number. Because contacts, groups and tokens all
// draw from this one range, numbers that must not match have to be chosen apart.
types::Id32 list_id(std::uint8_t b) {
  types::Id32 id{};
  id.fill(b);
  return id;
}

// Sets the name, the identity key and the sibling flag and leaves the other fields at their
// defaults, so a test that needs a chain, a picture or a presence adds it afterwards. An empty
// name gives a contact that the list shows and finds by its pseudonym.
types::Contact contact_named(std::string name, std::uint8_t key, bool sibling = false) {
  types::Contact c;
  c.published_name = std::move(name);
  c.identity_key = list_id(key);
  c.sibling = sibling;
  return c;
}

TEST(ContactList, TabsAndSearch) {
  // Index 2 is a sibling, which is why the expected lists jump from contact 1 to contact 3: an
  // entry carries the index into this vector, not its place in the result.
  const std::vector<types::Contact> contacts = {contact_named("Alice", 1), contact_named("", 2),
                                                contact_named("Mallory", 3, true), contact_named("alfred", 4)};
  // The third value sorts a group into its tab: 2 puts "Big Alliance" under molecules, while 1 and
  // 0 both leave a group under atoms, as "Atomic Lab" and "Solo" show.
  const std::vector<ListGroup> groups = {{list_id(10), "Atomic Lab", 1}, {list_id(11), "Big Alliance", 2},
                                         {list_id(12), "Gone", 0}, {list_id(13), "Solo", 0}};
  // A roster state is matched to its group by id. Group 2 has left and vanishes from every tab;
  // groups 0 and 1 have no state at all and are still listed.
  const std::vector<RosterState> rosters = {{list_id(12), kRosterLeft}, {list_id(13), 1}};
  // Contact 1 has no name, so a search can reach it through these words, which are computed from
  // the same key, 2.
  const std::string pseudonym = zemk::pseudonym_words(list_id(2));
  using E = ListEntry;
  constexpr auto C = ListKind::contact;
  constexpr auto G = ListKind::group;
  struct Case {
    ListTab tab;
    std::string search;
    std::vector<ListEntry> want;
  };
  // Contacts come before groups, each in input order. "AL" ignores case and matches inside a name:
  // Alice, alfred and Big Alliance. It would match Mallory too, but a sibling stays hidden even
  // when searched by its full name. Tab and search must both hold, so "lab" finds Atomic Lab under
  // atoms and nothing under molecules.
  const std::vector<Case> cases = {
      {ListTab::all, "", {E{C, 0}, E{C, 1}, E{C, 3}, E{G, 0}, E{G, 1}, E{G, 3}}},
      {ListTab::friends, "", {E{C, 0}, E{C, 1}, E{C, 3}}},
      {ListTab::atoms, "", {E{G, 0}, E{G, 3}}},
      {ListTab::molecules, "", {E{G, 1}}},
      {ListTab::all, "AL", {E{C, 0}, E{C, 3}, E{G, 1}}},
      {ListTab::friends, "mallory", {}},
      {ListTab::friends, pseudonym.substr(0, pseudonym.find(' ')), {E{C, 1}}},
      {ListTab::atoms, "lab", {E{G, 0}}},
      {ListTab::molecules, "lab", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contact_list_entries(contacts, groups, rosters, c.tab, c.search), c.want)
        << static_cast<int>(c.tab) << " '" << c.search << "'";
  }
  EXPECT_EQ(contact_display_name(contacts[1]), pseudonym);
}

// Each row is a pair of time and kind: kind 1 makes a deleted row, kind 2 a control row and any
// other number a plain one. Rows are appended in the order given.
conversation::Conversation conversation_of(const types::Id32& token, std::uint32_t unread,
                                           std::vector<std::pair<std::int64_t, int>> rows) {
  conversation::Conversation c;
  c.token = token;
  c.unread = unread;
  for (const auto& [time, kind] : rows) {
    conversation::MessageRow row;
    row.timestamp = time;
    row.deleted = kind == 1;
    // The control value is left at its defaults; that it is present is enough to mark the row.
    if (kind == 2) row.control.emplace();
    c.rows.push_back(std::move(row));
  }
  return c;
}

TEST(ContactList, UnreadFirstThenNewestTiesKeepTheirOrder) {
  // Contacts 0..4 and groups 0..1; tokens of the contacts are 100 + index.
  const std::vector<ListEntry> produced = {{ListKind::contact, 0}, {ListKind::contact, 1}, {ListKind::contact, 2},
                                           {ListKind::contact, 3}, {ListKind::contact, 4}, {ListKind::group, 0},
                                           {ListKind::group, 1}};
  // Aligned with the contacts by index, so contact 3 needs its empty place here; without it
  // contact 4 would move to index 3. Groups have no such list: their own id is the token of their
  // conversation.
  const std::vector<std::optional<types::Id32>> tokens = {list_id(100), list_id(101), list_id(102), std::nullopt, list_id(104)};
  const std::vector<ListGroup> groups = {{list_id(50), "g0", 1}, {list_id(51), "g1", 3}};
  const std::vector<conversation::Conversation> conversations = {
      conversation_of(list_id(100), 0, {{500, 0}}),
      conversation_of(list_id(101), 2, {{100, 0}}),             // unread, old
      conversation_of(list_id(102), 0, {{900, 1}, {300, 0}}),   // newest row deleted: 300 counts
      conversation_of(list_id(104), 0, {{950, 2}}),             // only a control row: no time
      conversation_of(list_id(50), 1, {{200, 0}}),              // unread, newer than contact 1
      conversation_of(list_id(51), 0, {{500, 0}}),              // ties with contact 0
      conversation_of(list_id(3), 9, {{999, 0}}),               // contact 3 has no token: not its
  };
  // Gives one key per entry at the same index, so the keys belong to `produced` as it stands here
  // and must be taken before anything is sorted.
  const std::vector<ListSortKey> keys = contact_sort_keys(produced, tokens, groups, conversations);
  ASSERT_EQ(keys.size(), produced.size());
  // The flag is true when nothing is unread. With false sorting before true, unread conversations
  // come first, and the time then decides among equals.
  EXPECT_EQ(keys[0], (ListSortKey{true, 500}));
  EXPECT_EQ(keys[2], (ListSortKey{true, 300}));
  // Contacts 3 and 4 have no time for different reasons, a missing token and a conversation with
  // only a control row. Both get the smallest time, which puts them behind every dated entry.
  EXPECT_EQ(keys[3], (ListSortKey{true, INT64_MIN}));
  EXPECT_EQ(keys[4], (ListSortKey{true, INT64_MIN}));
  // The sort works on this copy in place, and `produced` stays as it was so that the returned
  // order can be checked against it.
  std::vector<ListEntry> ordered = produced;
  // The result maps new places to old ones: the entry now at `i` stood at `order[i]` before. Data
  // kept beside the entries can be rearranged with it.
  const std::vector<std::size_t> order = contact_list_order(ordered, keys);
  ASSERT_EQ(order.size(), ordered.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(ordered[i], produced[order[i]]) << "position " << i;
  // Unread come first, group 0 at 200 before contact 1 at 100. Then contact 0 and group 1 tie at
  // 500 and keep their order, indexes 0 and 6 in `produced`. Contact 2 follows at 300, and
  // contacts 3 and 4, both without a time, stay in their order at the end.
  const std::vector<ListEntry> want = {{ListKind::group, 0},   {ListKind::contact, 1}, {ListKind::contact, 0},
                                       {ListKind::group, 1},   {ListKind::contact, 2}, {ListKind::contact, 3},
                                       {ListKind::contact, 4}};
  EXPECT_EQ(ordered, want);
}

TEST(ContactList, StatusLines) {
  // Differs from the friend's key 7, so the friend counts as another party. The last check gives a
  // contact this very id.
  const types::Id32 own = list_id(200);
  types::Contact friend_contact = contact_named("Bo", 7);
  struct Case {
    bool superseded;
    types::ClutchState state;
    bool online;
    std::optional<SiblingSecuring> sibling;
    std::string want;
  };
  // The cases show which rule wins. A superseded identity hides the presence even when the state
  // is Complete and the contact is online. While Pending, a sibling's progress replaces the
  // waiting line: its last flag turns "securing" into "secured", and the wording changes again
  // when the device has no name or the middle flag is false. With no name and both flags false it
  // falls back to waiting. Complete without supersession shows the presence.
  const std::vector<Case> cases = {
      {true, types::ClutchState::Complete, true, std::nullopt,
       "can\u2019t complete\nthey answer as a different identity; remove & re-add"},
      {false, types::ClutchState::Pending, false, SiblingSecuring{"desk", true, false}, "securing on desk\u2026"},
      {false, types::ClutchState::Pending, false, SiblingSecuring{"desk", true, true},
       "secured on desk\nsyncing to this device\u2026"},
      {false, types::ClutchState::Pending, false, SiblingSecuring{std::nullopt, true, true},
       "secured on another device\nsyncing to this device\u2026"},
      {false, types::ClutchState::Pending, false, SiblingSecuring{std::nullopt, false, true},
       "secured on another of your devices\nsyncing to this one\u2026"},
      {false, types::ClutchState::Pending, false, SiblingSecuring{std::nullopt, false, false},
       "waiting for them to add you"},
      {false, types::ClutchState::Pending, false, std::nullopt, "waiting for them to add you"},
      {false, types::ClutchState::Complete, true, std::nullopt, "online"},
      {false, types::ClutchState::Complete, false, std::nullopt, "offline"},
  };
  for (const Case& c : cases) {
    types::Contact contact = friend_contact;
    contact.identity_superseded = c.superseded;
    contact.clutch_state = c.state;
    contact.online = c.online;
    EXPECT_EQ(contact_status_line(contact, own, c.sibling), c.want) << c.want;
  }
  // No participant besides us counts as settled.
  types::Contact self = contact_named("me", 200);
  // No clutch state is set on this contact, yet the presence is shown and not the waiting line,
  // since there is nobody to wait for.
  EXPECT_EQ(contact_status_line(self, own, std::nullopt), "offline");
}

TEST(ContactList, RingAroundTheAvatar) {
  // The ring does not grow in proportion to the disc: it reaches 3 beyond a radius of 10 and 6
  // beyond a radius of 50.
  EXPECT_FLOAT_EQ(avatar_ring_radius(10), 13.0f);
  EXPECT_FLOAT_EQ(avatar_ring_radius(50), 56.0f);
  // One value per pixel, row after row, so the pixel at x, y is `y * 1920 + x`. It starts at 0,
  // and a pixel still 0 afterwards was not painted.
  std::vector<std::uint32_t> pixels(1920 * 1080, 0);
  vimra::paint::PixelRect damage;
  const vimra::paint::Canvas canvas(pixels, damage, 1920, 1080);
  types::Contact c = contact_named("", 9);
  // 196,608 bytes, three for each pixel of a 256 by 256 picture. This is the stored size that gets
  // drawn; the last part of the test tries a smaller one.
  c.avatar = base::Bytes(256 * 256 * 3, 0);  // a black stored avatar
  constexpr std::uint32_t kRing = 0xFF00FF00u;
  // One kept picture across the calls: it follows the avatar's changes.
  ScaledPicture kept;
  avatar_with_ring(canvas, c, kept, 500.0f, 400.0f, 50.0f, kRing);
  // Captures `pixels` by reference, so it reads the first canvas as it is at the time of the call.
  const auto at = [&](std::size_t x, std::size_t y) { return pixels[y * 1920 + x]; };
  // Expected values are composed over 0, what the buffer held before drawing. With a disc radius
  // of 50 and an outer ring radius of 56, the centre shows the picture, x + 53 lies in the ring
  // and x + 60 lies beyond it.
  EXPECT_EQ(at(500, 400), vimra::paint::under(0, 0xFFFFFFFFu)) << "the black picture inside";
  EXPECT_EQ(at(500 + 53, 400), vimra::paint::under(0, kRing)) << "the ring outside the disc";
  EXPECT_EQ(at(500 + 60, 400), 0u);
  // Without a picture the noise of the party id fills the disc; the ring is the same.
  std::vector<std::uint32_t> other(1920 * 1080, 0);
  vimra::paint::PixelRect other_damage;
  const vimra::paint::Canvas other_canvas(other, other_damage, 1920, 1080);
  // `kept` still holds what the first call scaled. Passing it on after the avatar is gone checks
  // that the old picture is not drawn again, which the differing centre pixel below proves.
  c.avatar.reset();
  avatar_with_ring(other_canvas, c, kept, 500.0f, 400.0f, 50.0f, kRing);
  EXPECT_EQ(other[400 * 1920 + 553], vimra::paint::under(0, kRing));
  EXPECT_NE(other[400 * 1920 + 500], at(500, 400));
  // A picture of any other size is not drawn: the noise shows instead.
  std::vector<std::uint32_t> small(1920 * 1080, 0);
  vimra::paint::PixelRect small_damage;
  const vimra::paint::Canvas small_canvas(small, small_damage, 1920, 1080);
  // Only 48 bytes. The whole buffer is then compared with the noise drawing, which works because
  // the party id, the place and the ring colour are the same and the noise depends on nothing that
  // changed.
  c.avatar = base::Bytes(4 * 4 * 3, 0);
  avatar_with_ring(small_canvas, c, kept, 500.0f, 400.0f, 50.0f, kRing);
  EXPECT_EQ(small, other);
}

TEST(ContactList, AContactIsShownByItsNameElseItsPseudonymElsePending) {
  // Shares identity key 1 with `nameless`, so the published name alone makes the difference
  // between the two.
  types::Contact named;
  named.published_name = "Ann";
  named.identity_key = list_id(1);
  types::Contact nameless;
  nameless.identity_key = list_id(1);
  types::Contact other;
  other.identity_key = list_id(2);
  const types::Contact unknown;  // neither a name nor a party id yet
  struct Case {
    const char* what;
    const types::Contact* contact;
    std::string shown;
    bool pending;
  };
  const Case cases[] = {
      {"a published name", &named, "Ann", false},
      {"no name", &nameless, zemk::pseudonym_words(list_id(1)), false},
      {"neither", &unknown, "Pending\u2026", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown_contact_name(*c.contact), c.shown);
    EXPECT_EQ(contact_name_pending(*c.contact), c.pending);
  }
  EXPECT_NE(shown_contact_name(nameless), shown_contact_name(other)) << "two nameless friends differ";
  // Found by the words it is shown by.
  const std::vector<types::Contact> contacts = {other, nameless};
  // Only the first word is searched. The words of `other` might contain it too, so the test does
  // not ask for a single hit: entries keep the contact order, and the last one must be `nameless`
  // at index 1.
  const std::string words = zemk::pseudonym_words(list_id(1));
  const auto found = contact_list_entries(contacts, {}, {}, ListTab::all, words.substr(0, words.find(' ')));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.back().index, 1u);
}

// Each id stays paired with its name and in its place. An empty name becomes the pending text
// here, not the pseudonym that the contact list would show.
TEST(ContactList, NamedPartiesFillPending) {
  const std::vector<std::pair<types::Id32, std::string>> names = {{list_id(1), "Ann"}, {list_id(2), ""}};
  const auto out = named_parties(names);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], names[0]);
  EXPECT_EQ(out[1], std::make_pair(list_id(2), std::string("Pending\u2026")));
}

}  // namespace
}  // namespace qorvat::ui

namespace qorvat::ui {
namespace {

// The application's list: its contacts and groups, the conversations found by
// each contact's token, and the groups' chains and left state.
class ReadyList : public testing::ScreenTest {
 protected:
  // The base sets up first, because `app` is used right after it. The seed has to be in place
  // before `party_id`, as our own id is derived from the identity and the result is dereferenced
  // without a check.
  void SetUp() override {
    ScreenTest::SetUp();
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(base::testing::filled(0x11)));
    own = *types::party_id(app->identity, false);
  }
  // A friend with a chain, and its conversation with one row at `time`.
  void add_friend(std::string name, std::uint8_t key, std::uint32_t unread, std::int64_t time) {
    // The contact stays local until the end, since its conversation is built from it and it is
    // moved into the application last.
    types::Contact c = contact_named(std::move(name), key);
    // Key 1 gets chain id 101. The offset keeps the chain ids apart from the contact keys and from
    // the group ids 40 to 42 used below.
    c.friendship_id = list_id(static_cast<std::uint8_t>(key + 100));
    app->friendships.emplace_back(*c.friendship_id, types::FriendshipChains{});
    conversation::Conversation conv = session::contact_conversation(c, own);
    conv.unread = unread;
    conv.rows.emplace_back().timestamp = time;
    app->conversations.push_back(std::move(conv));
    app->contacts.push_back(std::move(c));
  }
  // `members` names the others only. The roster receives our id separately, and it is added to the
  // list afterwards for the conversation, which needs everyone. A phase of 3 stands for a group we
  // left.
  void add_group(std::uint8_t key, std::vector<types::Id32> members, std::uint8_t phase, std::int64_t time) {
    app->molecules.push_back(qorvat::testing::standing_roster(list_id(key), own, members));
    app->molecule_locals.emplace_back(list_id(key), groups::MoleculeLocal{{}, false, phase});
    members.push_back(own);
    conversation::Conversation conv = groups::new_group_conversation(list_id(key), std::move(members));
    conv.rows.emplace_back().timestamp = time;
    app->conversations.push_back(std::move(conv));
  }
  types::Id32 own{};
};

TEST_F(ReadyList, ItemsOfTheApplicationInOrder) {
  add_friend("Ann", 1, 0, 100);
  add_friend("Bob", 2, 3, 50);
  add_friend("Cid", 3, 0, 300);
  add_group(40, {}, 1, 200);            // an atom: we alone stand
  add_group(41, {list_id(1)}, 1, 400);  // a molecule: a friend stands with us
  add_group(42, {list_id(3)}, 3, 999);  // left
  using E = ListEntry;
  constexpr auto C = ListKind::contact;
  constexpr auto G = ListKind::group;
  // Bob leads with three unread although his row is the oldest. The rest go by time: the molecule
  // at 400, Cid at 300, the atom at 200, Ann at 100. The group we left is missing despite its
  // newest row at 999.
  EXPECT_EQ(ready_list_items(*app, ListTab::all, ""),
            (std::vector<ListEntry>{E{C, 1}, E{G, 1}, E{C, 2}, E{G, 0}, E{C, 0}}));
  EXPECT_EQ(ready_list_items(*app, ListTab::atoms, ""), (std::vector<ListEntry>{E{G, 0}}));
  EXPECT_EQ(ready_list_items(*app, ListTab::molecules, ""), (std::vector<ListEntry>{E{G, 1}}));
  EXPECT_EQ(ready_list_items(*app, ListTab::friends, "c"), (std::vector<ListEntry>{E{C, 2}}));
}

TEST_F(ReadyList, NameColoursAreTheSameForTheSameParties) {
  add_friend("Ann", 1, 0, 100);
  const std::uint32_t colour = contact_name_colour(*app, app->contacts[0]);
  EXPECT_EQ(colour, party_colour(party_colour_key(list_id(1), own)));
  // Another order of the contacts, as another device may hold them, keeps it.
  app->contacts.insert(app->contacts.begin(), contact_named("Zed", 9));
  // The insertion moved Ann from index 0 to index 1, so she is looked up again by her new place.
  EXPECT_EQ(contact_name_colour(*app, app->contacts[1]), colour);
  // Without a participant besides us the name is grey.
  EXPECT_EQ(contact_name_colour(*app, contact_named("me", 0)), party_colour(party_colour_key(list_id(0), own)));
  // Built with key 0, which would give a colour, and then turned into ourselves by the next line.
  types::Contact self = contact_named("self", 0);
  self.identity_key = own;
  EXPECT_EQ(contact_name_colour(*app, self), 0xFF4B4B4Bu);
  // No group 40 was added in this test: the colour follows from the group's id and ours alone.
  EXPECT_EQ(group_name_colour(*app, list_id(40)), party_colour(party_colour_key(list_id(40), own)));
}

}  // namespace
}  // namespace qorvat::ui
