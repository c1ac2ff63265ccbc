// A friend's conversation made on first use: it comes with its stored rows
// when the application holds a vault, and a failed load leaves it un-hydrated
// with one line, never loaded a second time.

#include <gtest/gtest.h>

#include "../../../storage/tests/conversation_table_testing.hpp"
#include "base/encoding.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/storage/row_fields.hpp"

namespace qorvat::testing {
namespace {

using storage::testing::message_record;
using storage::testing::row_key16;
using storage::testing::seed_table;

// The helpers read the fixture's app and service. friend_token dereferences the optional token, so
// kFriend must have one, and requests counts what the service has seen, which lets a test prove
// that a call stayed off storage.
class Materialize : public ConversationAppTest {
 protected:
  conversation::Id32 friend_token() { return *ui::contact_token(*app, app->contacts[kFriend]); }
  std::size_t requests() const { return h.service->seen().size(); }
};

// The rows are stamped 20 and 40 and must load oldest first, as "older" then "stored".
TEST_F(Materialize, AFriendsConversationComesWithItsStoredRowsOnce) {
  MessageRow stored;
  stored.timestamp = 40;
  stored.content = "stored";
  const storage::RowKey key = storage::message_row_key(stored);
  seed_table(h.vault, friend_token(),
             {{row_key16(20), message_record("older", 20, true)},
              {base::Bytes(key.begin(), key.end()), storage::stored_row_fields(stored)}});

  conversation::Conversation* first = ui::materialize_conversation(*app, kFriend);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->hydrated);
  ASSERT_EQ(first->rows.size(), 2u);
  EXPECT_EQ(first->rows[0].content, "older");
  EXPECT_EQ(first->rows[1].content, "stored");

  // An unchanged request count shows the rows were not loaded again, where comparing pointers
  // alone would only show that the same conversation came back.
  const std::size_t before = requests();
  EXPECT_EQ(ui::materialize_conversation(*app, kFriend), first);
  EXPECT_EQ(requests(), before);  // the second call does not touch storage
  EXPECT_EQ(app->conversations.size(), 1u);
}

// Two ways to get null: a sibling once the fleet party id is gone, and an index equal to
// contacts.size(), one past the last contact. Neither may leave an entry in app->conversations.
TEST_F(Materialize, WithoutAPartyIdOrAContactNothingIsMade) {
  app->identity.fleet_party_id.reset();
  EXPECT_EQ(ui::materialize_conversation(*app, kSibling), nullptr);
  EXPECT_EQ(ui::materialize_conversation(*app, app->contacts.size()), nullptr);
  EXPECT_TRUE(app->conversations.empty());
}

// Having no current identity is not treated as a failed load, so the conversation is made without
// rows and no line is logged.
TEST_F(Materialize, WithoutAVaultTheConversationIsMadeUnhydratedAndSilent) {
  app->services->set_current_identity(std::nullopt);
  conversation::Conversation* made = ui::materialize_conversation(*app, kFriend);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->hydrated);
  EXPECT_TRUE(lines_starting("STORAGE: materialize").empty());
}

TEST_F(Materialize, AFailedLoadIsLoggedOnceAndNotRetried) {
  seed_table(h.vault, friend_token(), {{row_key16(20), message_record("older", 20)}});
  // With the catalog entry gone from the cache, the load has to ask the service, where it meets
  // the planned fault.
  h.vault->cache_erase(pelkoro::catalog_key(friend_token()));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "sector gone"));
  conversation::Conversation* made = ui::materialize_conversation(*app, kFriend);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->hydrated);
  // The conversation is entered even though its load failed, which is why the second call finds
  // it.
  EXPECT_EQ(app->conversations.size(), 1u);

  const std::size_t before = requests();
  EXPECT_EQ(ui::materialize_conversation(*app, kFriend), made);
  EXPECT_EQ(requests(), before);
  EXPECT_FALSE(made->hydrated);
  const auto lines = lines_starting("STORAGE: materialize could not hydrate conversation ");
  ASSERT_EQ(lines.size(), 1u);
  // Four bytes of the token make a label of eight hex digits.
  const std::string label = base::to_hex(base::ByteView(friend_token()).first(4));
  EXPECT_EQ(lines[0], "STORAGE: materialize could not hydrate conversation " + label +
                          ": Vault: store: Vault: sector gone (stays un-hydrated; persists refused until a load succeeds)");
}

// Stored outgoing rows stamped ahead of this device's clock: a new message
// is stamped later still.
TEST_F(Materialize, NewMessagesAreStampedAfterLoadedOutgoingRows) {
  const std::int64_t ahead = ui::message_stamp() + 1'000'000'000'000;
  seed_table(h.vault, friend_token(),
             {{row_key16(static_cast<std::uint64_t>(ahead)), message_record("from the future", ahead, true)}});
  // Loading has to move the stamp source forward: the stored row lies 1'000'000'000'000 past the
  // current stamp, and the next stamp must be strictly greater than it.
  ASSERT_NE(ui::materialize_conversation(*app, kFriend), nullptr);
  EXPECT_GT(ui::message_stamp(), ahead);
}

}  // namespace
}  // namespace qorvat::testing
