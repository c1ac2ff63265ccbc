// The search worker's answers as the drains step applies them: not found and
// errors, a found friend added with its boot lifted and an early knock of its
// own device counted, a handle already listed, and our own identity.

#include <gtest/gtest.h>

#include <future>

#include "base/testing/bytes.hpp"
#include "add_friend_fixture.hpp"
#include "base/encoding.hpp"
#include "qorvat/storage/booted_ledger.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/session/loaders.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/document.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// Drives a search without a real worker: the test types a handle, starts the search and sends the
// answer into the worker's channel itself, and the drains step then applies it as it would in the
// running app. Tests about a state the field cannot produce call apply_search_result directly. The
// helpers derive the token a knock carries and read the booted list back from the vault, so that
// stored state can be compared with what the app holds in memory.
class SearchResults : public AddFriendFixture {
 protected:
  // `result` answers the search of `handle` started from the field; the drains step takes it.
  void answer(std::string_view handle, network::SearchResult result) {
    type(handle);
    peers::add_friend(*app);
    // Checks that the search really started; otherwise the answer below would belong to no
    // request.
    ASSERT_TRUE(app->add_friend_busy);
    ASSERT_TRUE(worker->search_answers.send(std::move(result)));
    EXPECT_TRUE(pump_drains(*app));
  }
  // The token joins our own party with the handle's, so it depends on app->identity and is asked
  // for after sign_in_as. The same handle gives another token under another identity.
  types::Id32 token_with(std::string_view handle) {
    const types::Id32 parties[] = {*types::party_id(app->identity, false), types::handle_party_key(handle)};
    return types::conversation_token(parties);
  }
  // The booted list as stored once the seal worker wrote what was queued.
  std::vector<storage::BootedRow> stored_booted() {
    std::promise<void> done;
    // The job is queued behind the writes already posted, so once it has run they are done. If the
    // worker no longer takes jobs the promise would never be set, hence the early return instead
    // of a wait without end.
    if (!app->seal_worker.post([&done] { done.set_value(); })) {
      ADD_FAILURE() << "the seal worker has ended";
      return {};
    }
    done.get_future().wait();
    const base::Secret<32> seed = storage::vault_seed(*h.vault);
    auto bytes = h.vault->get(storage::entry_key(storage::entry_names::booted, seed.span()));
    // A failed read and an absent entry both come out as an empty list.
    if (!bytes || !*bytes) return {};
    auto sections = qxd::parse_qxd_document(**bytes);
    std::vector<storage::BootedRow> rows;
    // The decoder moves the cursor on from row to row, and the loop ends when it yields none.
    std::size_t cursor = 0;
    while (auto row = storage::decode_booted_ledger(*sections, cursor)) rows.push_back(*row);
    return rows;
  }
};

// A failed search leaves the handle in the field, focused and fully selected, so that typing
// replaces it at once: the anchor is at 0 and the caret at 9, the length of "bluecrane". No
// contact is added and nothing is pushed to the fleet.
TEST_F(SearchResults, NotFoundAndErrorsSayItAndSelectTheHandleAgain) {
  struct Case {
    network::SearchResult result;
    std::string line;
    std::string log;
  };
  const Case cases[] = {
      {network::SearchNotFound{}, "not found", "search-result: handle not found on ZEMK"},
      {network::SearchError{"timed out"}, "error: timed out", "search-result: error 'timed out'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    logging::clear_log();
    answer("bluecrane", c.result);
    EXPECT_FALSE(app->add_friend_busy);
    EXPECT_EQ(app->header_status->text, c.line);
    // Both failures share this colour; "added" and "already added" use another one.
    EXPECT_EQ(app->header_status->colour, 0xFF0CD7BFu);
    EXPECT_EQ(app->focus, app->search_box->hit_id());
    EXPECT_EQ(app->search_box->anchor, std::optional<std::size_t>(0));
    EXPECT_EQ(app->search_box->caret, 9u);
    EXPECT_EQ(field(), "bluecrane");
    EXPECT_TRUE(app->contacts.empty());
    EXPECT_EQ(testing::log_lines_starting(c.log).size(), 1u);
  }
  EXPECT_EQ(fleet_pushes, 0);
}

// Follows one answer through everything it touches: the contact in memory, the search line, the
// fleet push, the refresh and the vault. In `hit` the first byte fills the identity hash and the
// second the device key, so 0xB0 and 0xB1 can be told apart in each field below.
TEST_F(SearchResults, AFoundFriendIsAddedStoredRefreshedAndPushed) {
  sign_in_as("amberfox");
  answer("bluecrane", hit("bluecrane", 0xB0, 0xB1));
  ASSERT_EQ(app->contacts.size(), 1u);
  const types::Contact& c = app->contacts[0];
  EXPECT_EQ(c.identity_key, types::handle_party_key("bluecrane"));
  EXPECT_EQ(c.identity_hash, filled(0xB0));
  EXPECT_EQ(c.pubkey, filled(0xB1));
  EXPECT_EQ(c.ip, network::SocketAddr::v4({192, 0, 2, 7}, 4383));
  // The found device is listed, so frames to the friend can go by its key through the relay.
  ASSERT_EQ(c.devices.size(), 1u);
  EXPECT_EQ(c.devices[0].device_key, filled(0xB1));
  EXPECT_EQ(c.devices[0].public_addr, network::SocketAddr::v4({192, 0, 2, 7}, 4383));
  // The device that added the friend owns the ceremony, not the device that was found.
  EXPECT_EQ(c.ceremony_owner, app->services->device_keys()->ed25519_public_key());
  EXPECT_FALSE(c.consent) << "consent waits for the friend's knock";
  EXPECT_EQ(c.clutch_state, types::ClutchState::Pending);
  EXPECT_EQ(app->header_status->text, "added bluecrane");
  EXPECT_EQ(app->header_status->colour, 0xFFFF10BBu);
  EXPECT_EQ(field(), "");
  EXPECT_EQ(fleet_pushes, 1);
  // One refresh was asked for, and it names the friend by identity hash, not by device key.
  EXPECT_EQ(refreshed, (std::vector<std::vector<std::array<std::uint8_t, 32>>>{{filled(0xB0)}}));
  // Read back from the vault, which shows that the contact was saved and is not just in memory.
  const std::vector<types::Contact> stored = session::load_contacts(*h.vault, clock);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].identity_key, c.identity_key);
  // The total counts the new contact.
  const std::string line = "search-result: added contact '" + base::to_hex(base::ByteView(c.identity_key).first(4)) +
                           "' (total: 1)";
  EXPECT_EQ(testing::log_lines_starting(line).size(), 1u);
  EXPECT_TRUE(testing::log_lines_starting("BOOT:").empty()) << "never booted, nothing lifted";
}

// The answer carries device key 0xB2 while the listed contact has 0xB1. The contact keeps 0xB1, so
// a search cannot change the key of a friend already listed. The busy flag must still be cleared,
// or the field would stay blocked after such an answer.
TEST_F(SearchResults, AHandleAlreadyListedChangesOnlyTheSearchLine) {
  sign_in_as("amberfox");
  // Listed while the search ran (from a nearby beacon, say).
  app->contacts.push_back(types::init_contact_record("bluecrane", filled(0xB0), filled(0xB1), clock));
  // Set by hand because no search was started from the field.
  app->add_friend_busy = true;
  peers::apply_search_result(*app, hit("bluecrane", 0xB0, 0xB2));
  EXPECT_FALSE(app->add_friend_busy);
  ASSERT_EQ(app->contacts.size(), 1u);
  EXPECT_EQ(app->contacts[0].pubkey, filled(0xB1));
  EXPECT_EQ(app->header_status->text, "bluecrane already added");
  EXPECT_EQ(app->header_status->colour, 0xFFFF10BBu);
  EXPECT_EQ(fleet_pushes, 0);
  EXPECT_TRUE(refreshed.empty());
  // The contact was listed in memory alone, so an empty vault means this answer triggered no save.
  EXPECT_TRUE(session::load_contacts(*h.vault, clock).empty()) << "no save";
  EXPECT_EQ(testing::log_lines_starting("search-result: 'bluecrane' already in contacts").size(), 1u);
}

// The waiting knock fits both our own token and the found device 0xA1, so for a friend it would be
// used up and give consent. For our own identity the contact is Complete from the start, and the
// knock stays where it is.
TEST_F(SearchResults, OurOwnIdentityFoundIsCompleteAndLeavesTheKnocksAlone) {
  // The same 0xA0 is passed to `hit` below, which makes the found identity the session's own.
  sign_in_as("amberfox", 0xA0);
  const types::Id32 own_token = token_with("amberfox");
  app->early_knocks.push_back(EarlyKnock{own_token, filled(0xA1)});
  // Found as someone else's search would: the session's own handle, by another device.
  peers::apply_search_result(*app, hit("amberfox", 0xA0, 0xA1));
  ASSERT_EQ(app->contacts.size(), 1u);
  EXPECT_EQ(app->contacts[0].clutch_state, types::ClutchState::Complete);
  EXPECT_EQ(app->early_knocks.size(), 1u);
  EXPECT_TRUE(testing::log_lines_starting("CONSENT:").empty());
}

// Consent needs two matches, the token and the device key. bluecrane's knock has both, so it is
// consumed and the contact gets its consent. coralowl's knock has the right token but comes from
// device 0xEE, while the search found 0xC1, so it counts for nothing. Matching the token alone
// would let any device speak for a friend.
TEST_F(SearchResults, AFriendWhoKnockedFirstHasConsentOnlyFromItsOwnDevice) {
  sign_in_as("amberfox");
  // bluecrane's device 0xB1 knocked; a stranger planted a knock for coralowl's token.
  app->early_knocks.push_back(EarlyKnock{token_with("bluecrane"), filled(0xB1)});
  app->early_knocks.push_back(EarlyKnock{token_with("coralowl"), filled(0xEE)});
  answer("bluecrane", hit("bluecrane", 0xB0, 0xB1));
  ASSERT_EQ(app->contacts.size(), 1u);
  EXPECT_TRUE(app->contacts[0].consent);
  ASSERT_EQ(app->early_knocks.size(), 1u);
  EXPECT_EQ(app->early_knocks[0].token, token_with("coralowl")) << "another friend's knock stays";
  EXPECT_EQ(testing::log_lines_starting("CONSENT: ").size(), 1u);
  // Consent has to be set before the contact is saved; in the other order the vault would hold it
  // without consent.
  EXPECT_TRUE(session::load_contacts(*h.vault, clock)[0].consent) << "stored with its consent";

  answer("coralowl", hit("coralowl", 0xC0, 0xC1));
  ASSERT_EQ(app->contacts.size(), 2u);
  EXPECT_FALSE(app->contacts[1].consent) << "the planted knock is no device of coralowl's";
}

// With no identity there is no token to compare. The waiting knock has the found device's key,
// 0xB1, yet that alone gives no consent and the knock is left in the list. Adding the friend does
// not depend on the session.
TEST_F(SearchResults, WithNoSessionAFoundFriendIsStillAdded) {
  app->early_knocks.push_back(EarlyKnock{filled(0x77), filled(0xB1)});
  answer("bluecrane", hit("bluecrane", 0xB0, 0xB1));
  ASSERT_EQ(app->contacts.size(), 1u);
  EXPECT_FALSE(app->contacts[0].consent);
  EXPECT_EQ(app->early_knocks.size(), 1u);
  EXPECT_EQ(app->header_status->text, "added bluecrane");
}

// Rows are matched by their first value, the identity hash. Both rows for 0xB0 go although their
// other values differ (0xB9 and 5, 0xBA and 9), and the rows for 0xC0 and 0xD0 keep their order.
// Two rows removed still make one log line.
TEST_F(SearchResults, ABootedFriendAddedAgainLosesItsBootOnceAndTheListIsSaved) {
  sign_in_as("amberfox");
  app->booted_contacts = {storage::BootedRow{filled(0xC0), filled(0xC9), 3},
                          storage::BootedRow{filled(0xB0), filled(0xB9), 5},
                          storage::BootedRow{filled(0xD0), filled(0xD9), 7},
                          storage::BootedRow{filled(0xB0), filled(0xBA), 9}};
  answer("bluecrane", hit("bluecrane", 0xB0, 0xB1));
  const std::vector<storage::BootedRow> left = {storage::BootedRow{filled(0xC0), filled(0xC9), 3},
                                                storage::BootedRow{filled(0xD0), filled(0xD9), 7}};
  EXPECT_EQ(app->booted_contacts, left);
  // The save goes through the seal worker, so the helper waits for its queue before it reads.
  EXPECT_EQ(stored_booted(), left);
  EXPECT_EQ(testing::log_lines_starting("BOOT: b0b0b0b0 re-added \xE2\x80\x94 the boot is lifted").size(), 1u);
  EXPECT_EQ(testing::log_lines_starting("BOOT:").size(), 1u);
}

// The drains step empties the channel instead of taking one answer per tick. Both friends are
// added in the order sent, and the search line shows the last of them.
TEST_F(SearchResults, TwoAnswersInOneTickAreBothApplied) {
  sign_in_as("amberfox");
  type("bluecrane");
  peers::add_friend(*app);
  ASSERT_TRUE(worker->search_answers.send(hit("bluecrane", 0xB0, 0xB1)));
  ASSERT_TRUE(worker->search_answers.send(hit("coralowl", 0xC0, 0xC1)));
  // Cleared so that a redraw asked for while typing or starting the search cannot satisfy the last
  // check.
  app->redraw_asks.clear();
  EXPECT_TRUE(pump_drains(*app));
  EXPECT_EQ(app->contacts.size(), 2u);
  EXPECT_EQ(app->header_status->text, "added coralowl");
  EXPECT_NE(std::ranges::find(app->redraw_asks, redraw_code::kSearchResult), app->redraw_asks.end());
}

}  // namespace
}  // namespace qorvat::ui
