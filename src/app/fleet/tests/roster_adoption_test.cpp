// The pulled fleet roster merged into the contacts: strictly newer rows only,
// nothing stamped more than 300 s ahead, tombstones, booted friends, rows for
// our own identity, siblings that never match, and the push-back of a roster
// the slot lacks.

#include <gtest/gtest.h>

#include <functional>

#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/fleet/roster_adoption.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "roster_pull_fixture.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;

// Feeds roster rows to the adoption code and checks the contacts, the booted list, the vault and
// the log afterwards. The table test calls adopt_fleet_roster directly on a state it rebuilds for
// each case, while the others go through the fixture's deliver_rows. One byte names a friend
// throughout: row_of, add_friend and friend_of take the same tag, and the party id is filled with
// tag + 1.
class RosterRows : public RosterPullTest {
 protected:
  void SetUp() override {
    RosterPullTest::SetUp();
    // Counts the push-back instead of sending it, so a case can tell one push from none.
    app->fleet_seams.fleet_push = [this](ui::AppState&) { ++pushes; };
  }
  int pushes = 0;
};

TEST_F(RosterRows, TheRulesOfARosterPass) {
  const std::int64_t t0 = now() - 100 * kSecond;
  const std::int64_t booted_at = now() - 50 * kSecond;
  struct Case {
    const char* what;
    std::function<std::vector<::zemk::RosterRow>()> rows;
    std::function<void()> check;
    bool pushed_back;
  };
  // The lambdas run later, in the loop, once the state is rebuilt. The first three cases mark the
  // limits of a stamp: equal to ours (t0 against t0) is not newer, 301 s ahead is too far, and 300
  // s ahead is still taken.
  const std::vector<Case> cases = {
      {"a row as old as the friend we hold changes nothing",
       [&] { return std::vector{row_of(0xA0, t0, "new name")}; },
       [&] { EXPECT_EQ(friend_of(0xA0)->published_name, "Ann"); }, false},
      {"a row 301 s ahead is ignored",
       [&] { return std::vector{row_of(0xA0, now() + 301 * kSecond, "new name")}; },
       [&] { EXPECT_EQ(friend_of(0xA0)->published_name, "Ann"); }, false},
      {"a row 300 s ahead is taken",
       [&] { return std::vector{row_of(0xA0, now() + 300 * kSecond, "new name")}; },
       [&] {
         EXPECT_EQ(friend_of(0xA0)->published_name, "new name");
         // The friend takes over the row's stamp, and later rows are measured against that. now()
         // is read a second time here, so the clock must not move between building the row and
         // this check.
         EXPECT_EQ(friend_of(0xA0)->roster_updated, now() + 300 * kSecond);
         EXPECT_EQ(lines_starting("FLEET: adopted 1 newer roster entr(ies) from siblings").size(), 1u);
       },
       false},
      {"a tombstone older than the friend we hold leaves it, and the slot is behind us",
       [&] { return std::vector{row_of(0xA0, t0 - 1, {}, true)}; },
       [&] { EXPECT_NE(friend_of(0xA0), nullptr); }, true},
      {"a booted friend's row stamped before the boot is refused",
       [&] { return std::vector{row_of(0xA0, t0), row_of(0xB0, booted_at - 1, "Bea")}; },
       [&] {
         EXPECT_EQ(friend_of(0xB0), nullptr);
         // The refused row leaves the boot entry in place, so it goes on holding back old rows.
         EXPECT_EQ(app->booted_contacts.size(), 1u);
         EXPECT_EQ(lines_starting("BOOT: roster entry for booted contact b0b0b0b0 refused").size(), 1u);
       },
       false},
      {"a booted friend's row stamped after the boot brings it back",
       [&] { return std::vector{row_of(0xA0, t0), row_of(0xB0, booted_at + 1, "Bea")}; },
       [&] {
         ASSERT_NE(friend_of(0xB0), nullptr);
         EXPECT_TRUE(app->booted_contacts.empty());
         // The total counts the sibling too: Ann, the sibling and Bea make 3.
         EXPECT_EQ(lines_starting("FLEET: merged 1 contact(s) from fleet roster (total: 3)").size(), 1u);
         EXPECT_EQ(refreshes.size(), 1u);
       },
       false},
      {"a slot lacking one of our friends is pushed back though another row was adopted",
       [&] {
         // Cid is added while the rows are built, before the pass, and gets no row. He is the
         // friend the slot lacks, although Ann's row at t0 + 1 is newer and is adopted in the same
         // pass.
         add_friend(0xC0, t0, "Cid");
         return std::vector{row_of(0xA0, t0 + 1, "new name")};
       },
       [&] {
         EXPECT_EQ(friend_of(0xA0)->published_name, "new name");
         EXPECT_EQ(lines_starting("FLEET: local roster ahead of the slot \u2014 pushing back (reconcile)").size(), 1u);
       },
       true},
      {"a row naming a sibling's identity never matches the sibling",
       [&] { return std::vector{row_of(0xA0, t0), row_of(0x5E, t0 + 1, "a friend")}; },
       [&] {
         ASSERT_NE(friend_of(0x5E), nullptr);
         EXPECT_EQ(friend_of(0x5E)->published_name, "a friend");
         // Index 1 is the sibling, added right after Ann in the loop below. Its name must survive,
         // as the row becomes a separate friend with the same identity hash.
         EXPECT_EQ(app->contacts[1].published_name, "sibling");
         EXPECT_TRUE(app->contacts[1].sibling);
       },
       false},
      {"a row claiming our identity under another party is refused",
       [&] {
         ::zemk::RosterRow forged = row_of(0x03, t0);  // our handle proof, another party
         return std::vector{row_of(0xA0, t0), forged};
       },
       [&] {
         EXPECT_EQ(friend_of(0x03), nullptr);
         // row_of(0x03) fills the party with 0x04, hence the 04040404 in the line.
         EXPECT_EQ(lines_starting("FLEET: roster entry claims OUR identity under a foreign key (04040404\u2026)").size(),
                   1u);
       },
       false},
      {"our own identity's row under our own party is our self-contact",
       [&] {
         ::zemk::RosterRow self = row_of(0x03, t0, "me");
         // Our own party id replaces the one row_of filled in. That is what sets this row apart
         // from the forged one above and lets it through.
         self.party = *types::party_id(app->identity, false);
         return std::vector{row_of(0xA0, t0), self};
       },
       [&] { ASSERT_NE(friend_of(0x03), nullptr); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    refreshes.clear();
    pushes = 0;
    app->contacts.clear();
    add_friend(0xA0, t0, "Ann");
    // This reference is used up before c.rows() runs, which may add a contact and so invalidate
    // it.
    types::Contact& sibling = app->contacts.emplace_back();
    sibling.sibling = true;
    sibling.identity_hash = filled(0x5E);
    sibling.pubkey = filled(0x5F);
    sibling.published_name = "sibling";
    app->booted_contacts = {storage::BootedRow{filled(0xB0), filled(0xB1), booted_at}};
    // Has to come before the pass, since building the rows can also change our contacts.
    const std::vector<::zemk::RosterRow> rows = c.rows();
    ui::adopt_fleet_roster(*app, rows);
    c.check();
    // Each case that expects no push sends a row for Ann; without it the slot would lack her and a
    // push would follow. A sibling without a row causes none.
    EXPECT_EQ(pushes, c.pushed_back ? 1 : 0);
  }
}

TEST_F(RosterRows, ANewerTombstoneRemovesTheFriendItsRecordsAndItsOpenConversation) {
  types::Contact& ann = add_friend(0xA0, now() - 100 * kSecond, "Ann");
  // Set before saving, so that the stored contact carries the id under which its chains are kept.
  ann.friendship_id = filled(0xF0);
  ASSERT_TRUE(storage::save_contact(ann, *vault.vault));
  const auto chains = storage::entry_key(storage::entry_names::chains, filled(0xF0));
  ASSERT_TRUE(vault.vault->put(chains, base::Bytes{1, 2, 3}));
  add_friend(0xC0, now() - 100 * kSecond, "Cid");
  // Ann is reached by index from here on, because adding Cid may have invalidated the `ann`
  // reference.
  const std::optional<conversation::Id32> token = ui::contact_token(*app, app->contacts[0]);
  ASSERT_TRUE(token);
  conversation::Conversation& conv = app->conversations.emplace_back();
  conv.token = *token;
  app->open_conversation = token;
  app->screen = ui::Screen::conversation();

  const std::int64_t removed_at = now() - 5 * kSecond;
  // Cid's row carries the stamp we already hold, so he must come through the pass unchanged while
  // Ann, last updated 100 s ago, falls to a tombstone 5 s old.
  deliver_rows({row_of(0xA0, removed_at, {}, true), row_of(0xC0, now() - 100 * kSecond)});

  EXPECT_EQ(friend_of(0xA0), nullptr);
  ASSERT_NE(friend_of(0xC0), nullptr);
  EXPECT_EQ(lines_starting("FLEET: roster tombstone \u2014 removed contact a0a0a0a0").size(), 1u);
  // The boot entry takes the tombstone's own stamp, not the time of the pass. Rows for her stamped
  // before it are then refused, as in the booted cases above.
  EXPECT_EQ(app->booted_contacts, (std::vector{storage::BootedRow{filled(0xA0), filled(0xA1), removed_at}}));
  EXPECT_TRUE(std::ranges::none_of(app->conversations, [&](const auto& c) { return c.token == *token; }));
  EXPECT_FALSE(app->open_conversation);
  EXPECT_TRUE(app->screen.is(ui::ScreenTag::ready));
  // The state record is keyed by party (0xA1) and the chains by friendship id (0xF0), so the
  // removal has to clear both. value() takes the read's result first: only a read that worked and
  // found nothing passes.
  EXPECT_FALSE(vault.vault->get(storage::entry_key(storage::entry_names::state, filled(0xA1))).value());
  EXPECT_FALSE(vault.vault->get(chains).value());
  const auto listed = yelb::load_contact_list(*vault.vault);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(std::ranges::none_of(*listed, [](const auto& e) { return e.handle_proof == filled(0xA0); }));
}

// A row stamped ten minutes ahead must not take the friend's place: taken, it
// would stand newer than every genuine row, its tombstone too.
TEST_F(RosterRows, AFarFutureRowForAFriendWeDoNotHoldIsIgnoredAndItsGenuineRowsThenApply) {
  // 600 s is past the 300 s limit, and the limit must hold for an unknown friend as well, where
  // there is no older stamp to compare with.
  deliver_rows({row_of(0xB0, now() + 600 * kSecond, "forged")});
  EXPECT_EQ(friend_of(0xB0), nullptr);

  deliver_rows({row_of(0xB0, now(), "genuine")});
  ASSERT_NE(friend_of(0xB0), nullptr);
  EXPECT_EQ(friend_of(0xB0)->published_name, "genuine");

  // The tombstone must be strictly newer than the row just adopted. Without this step both would
  // carry the same stamp and the friend would stay.
  clock.advance(std::chrono::seconds(10));
  deliver_rows({row_of(0xB0, now(), {}, true)});
  EXPECT_EQ(friend_of(0xB0), nullptr) << "the tombstone applies";
}

}  // namespace
}  // namespace qorvat::testing
