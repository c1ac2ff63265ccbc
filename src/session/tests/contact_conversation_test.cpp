/*
 * Checks that both ends of a friendship reach the same conversation and that the short way to the
 * token never drifts from the full record. Party keys are 32 equal bytes, so their order can be
 * read off the fill value. The cases cover both key orders, equal keys and a stored token.
 */
#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/session/contact_conversation.hpp"

namespace qorvat::session {
namespace {

using base::testing::filled;

types::Contact friend_with_key(std::uint8_t v) {
  types::Contact c;
  c.identity_key = filled(v);
  return c;
}

TEST(ContactConversation, BothSidesComputeTheSameToken) {
  const auto mine = contact_conversation(friend_with_key(0xF0), filled(0x01));
  const auto theirs = contact_conversation(friend_with_key(0x01), filled(0xF0));
  EXPECT_EQ(mine.token, theirs.token);
  // Ascending although the contact's key F0 was passed first; the same list comes out when the
  // roles are swapped.
  EXPECT_EQ(mine.participants, (std::vector<types::Id32>{filled(0x01), filled(0xF0)}));
  EXPECT_EQ(mine.participants, theirs.participants);
  EXPECT_FALSE(mine.keyed_by_token);
  EXPECT_TRUE(mine.rows.empty());
  EXPECT_FALSE(mine.hydrated);
  // The plain hash of the tag, the byte 2 and the sorted keys.
  base::Bytes input = {'Q', 'O', 'R', 'V', 'A', 'T', '_', 'F', 'R', 'I', 'E', 'N', 'D', 'S', 'H', 'I', 'P', '_', 'v', 2};
  input.insert(input.end(), 32, 0x01);
  input.insert(input.end(), 32, 0xF0);
  EXPECT_EQ(mine.token, primitives::blake3(input));
}

TEST(ContactConversation, OwnKeyAsTheContactGivesOneParticipant) {
  const auto c = contact_conversation(friend_with_key(0x22), filled(0x22));
  // The key is listed once and not twice, and the token is that of the one-element list.
  EXPECT_EQ(c.participants, std::vector<types::Id32>{filled(0x22)});
  EXPECT_EQ(c.token, types::compute_friendship_id(c.participants));
}

TEST(ContactConversation, AStoredTokenWins) {
  auto contact = friend_with_key(0x22);
  contact.sibling_conversation_id = filled(0x99);
  // The own key plays no part here: the token is taken as stored, and the participants stay empty.
  const auto c = contact_conversation(contact, filled(0x01));
  EXPECT_EQ(c.token, filled(0x99));
  EXPECT_TRUE(c.participants.empty());
  EXPECT_TRUE(c.keyed_by_token);
}

TEST(ContactConversation, TheTokenAloneIsTheRecordsToken) {
  auto stored = friend_with_key(0x22);
  stored.sibling_conversation_id = filled(0x99);
  const struct {
    const char* name;
    types::Contact contact;
    types::Id32 own;
  } cases[] = {
      {"own key below the contact's", friend_with_key(0xF0), filled(0x01)},
      {"own key above the contact's", friend_with_key(0x01), filled(0xF0)},
      {"own key as the contact", friend_with_key(0x22), filled(0x22)},
      {"a stored token", stored, filled(0x01)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The two functions sort and drop the duplicate separately, so each case compares them
    // directly; a change to one alone fails here.
    EXPECT_EQ(contact_conversation_token(c.contact, c.own), contact_conversation(c.contact, c.own).token);
  }
}

}  // namespace
}  // namespace qorvat::session
