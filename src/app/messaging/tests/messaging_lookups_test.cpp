// Finding contacts and keys by device, identity and token.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using ui::DeviceKey;

// Queries the lookups over small contact lists, where a result is an index into the list, and
// reads conversation keys from a test application's friendships. Contact n gets id 0x10 + n and
// identity key 0x20 + n, so ids and keys of the few contacts used do not collide, and it starts
// with its clutch complete, which the device lookup requires. Tests then change single fields, so
// each expected answer hangs on the field just set.
types::Contact lookup_contact(std::uint8_t n, bool sibling = false) {
  types::Contact c;
  c.id = filled(static_cast<std::uint8_t>(0x10 + n));
  c.identity_key = filled(static_cast<std::uint8_t>(0x20 + n));
  c.sibling = sibling;
  c.clutch_state = types::ClutchState::Complete;
  return c;
}

TEST(MessagingLookups, WhoseDeviceItIs) {
  const DeviceKey own = filled(1), member = filled(2), other = filled(3);
  struct Case {
    const char* what;
    std::function<void(types::Contact&)> arrange;
    DeviceKey device;
    bool holds;
  };
  // Three rules meet here. A refused device loses even when it is both the contact's key and a
  // listed member. Before the first fold the key or the member list is enough; after it only the
  // list counts. A sibling is matched by its own key and its member list is ignored.
  const std::vector<Case> cases = {
      {"a friend's key", [&](types::Contact& c) { c.pubkey = own; }, own, true},
      {"a friend's fleet member", [&](types::Contact& c) { c.fleet_members = {member}; }, member, true},
      {"a stranger", [&](types::Contact& c) { c.pubkey = own; }, other, false},
      {"refused though listed and its key",
       [&](types::Contact& c) {
         c.pubkey = own;
         c.fleet_members = {own};
         c.refused_devices = {own};
       },
       own, false},
      {"folded: the key alone no longer counts",
       [&](types::Contact& c) {
         c.pubkey = own;
         c.fleet_folded_once = true;
         c.fleet_members = {member};
       },
       own, false},
      {"folded: a member counts", [&](types::Contact& c) {
         c.fleet_folded_once = true;
         c.fleet_members = {member};
       },
       member, true},
      {"a sibling's own key", [&](types::Contact& c) {
         c.sibling = true;
         c.pubkey = own;
       },
       own, true},
      {"a sibling's member does not count", [&](types::Contact& c) {
         c.sibling = true;
         c.fleet_members = {member};
       },
       member, false},
  };
  for (const Case& c : cases) {
    // Each case arranges a fresh contact, so a refusal or a fold set by one row cannot reach the
    // next.
    types::Contact contact = lookup_contact(1);
    c.arrange(contact);
    EXPECT_EQ(ui::contact_holds_device(contact, c.device), c.holds) << c.what;
  }
}

TEST(MessagingLookups, ContactsByIdentityDeviceAndToken) {
  const DeviceKey device = filled(0x44);
  // Contacts 1 and 2 are given the same device key below, and the last is a sibling. The device
  // alone therefore cannot tell them apart, and the sibling flag or the token has to.
  std::vector<types::Contact> contacts = {lookup_contact(1), lookup_contact(2), lookup_contact(3, true)};
  contacts[0].pubkey = filled(0x40);
  contacts[1].pubkey = device;
  contacts[2].pubkey = device;

  EXPECT_EQ(ui::find_contact_by_identity(contacts, contacts[1].id), 1u);
  EXPECT_EQ(ui::find_contact_by_identity(contacts, filled(0x99)), std::nullopt);

  const auto found = ui::find_contact_for_device(contacts, device, std::pair{7, contacts[1].id});
  ASSERT_TRUE(found);
  // The first half of the pair, 7, comes back untouched, while the identity in the second half is
  // turned into the contact's index, 1.
  EXPECT_EQ(*found, (std::pair{7, std::size_t{1}}));
  EXPECT_FALSE(ui::find_contact_for_device(contacts, device, std::pair{7, contacts[2].id})) << "siblings are skipped";
  // The same query that just succeeded now finds nothing, since an unfinished clutch rules the
  // contact out. The state is put back afterwards for the token lookups.
  contacts[1].clutch_state = types::ClutchState::AwaitingProof;
  EXPECT_FALSE(ui::find_contact_for_device(contacts, device, std::pair{7, contacts[1].id}));
  contacts[1].clutch_state = types::ClutchState::Complete;

  // A friend's token is made from our party and the contact's identity key, a sibling's from the
  // sibling party and that key.
  const types::Id32 ours = filled(0x51), sibling_party = filled(0x52);
  const types::Id32 friend_ids[] = {ours, contacts[1].identity_key};
  const types::Id32 friend_token = types::conversation_token(friend_ids);
  const types::Id32 sibling_ids[] = {sibling_party, contacts[2].identity_key};
  const types::Id32 sibling_token = types::conversation_token(sibling_ids);
  EXPECT_EQ(ui::find_member_device(contacts, ours, sibling_party, device, friend_token), 1u);
  EXPECT_EQ(ui::find_member_device(contacts, ours, sibling_party, device, sibling_token), 2u);
  // Without a sibling party the sibling's token cannot be matched, although the device is known.
  EXPECT_EQ(ui::find_member_device(contacts, ours, std::nullopt, device, sibling_token), std::nullopt);
  // Key 0x40 belongs to contact 0 and the token to contact 1; device and token must fit the same
  // contact.
  EXPECT_EQ(ui::find_member_device(contacts, ours, sibling_party, filled(0x40), friend_token), std::nullopt)
      << "the token is another contact's";
}

// Two contacts share one token, and only contact 1 is marked deposited. The plain lookup passes
// over it and returns 2, the deposited lookup returns 1, so the flag splits the contacts between
// the two.
TEST(MessagingLookups, BlindTokens) {
  std::vector<types::Contact> contacts = {lookup_contact(1), lookup_contact(2), lookup_contact(3)};
  const types::Id32 token = filled(0x77);
  contacts[1].blind_slot = types::BlindSlot{token, 9};
  contacts[1].blind_deposited = true;
  contacts[2].blind_slot = types::BlindSlot{token, 10};
  EXPECT_EQ(ui::find_contact_by_blind_token(contacts, token), 2u);
  EXPECT_EQ(ui::find_contact_by_deposited_blind_token(contacts, token), 1u);
  EXPECT_EQ(ui::find_contact_by_blind_token(contacts, filled(0x78)), std::nullopt);
}

class SealKeyTest : public TickTest {};

// The search stops at the first friendship with the token. That one has no history key, so the
// answer is empty even though the second friendship, with the same token, has one.
TEST_F(SealKeyTest, TheFirstFriendshipOfTheTokenDecides) {
  const types::Id32 token = filled(0x61);
  types::FriendshipChains without, with;
  without.token = token;
  with.token = token;
  with.history_key.emplace(filled(0x62));
  app->friendships.emplace_back(filled(1), std::move(without));
  app->friendships.emplace_back(filled(2), std::move(with));
  EXPECT_FALSE(ui::conversation_seal_key(*app, filled(0x40), token));

  types::FriendshipChains other;
  other.token = filled(0x63);
  other.history_key.emplace(filled(0x64));
  app->friendships.emplace_back(filled(3), std::move(other));
  const auto key = ui::conversation_seal_key(*app, filled(0x40), filled(0x63));
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, base::Secret<32>(filled(0x64)));
  EXPECT_FALSE(ui::conversation_seal_key(*app, filled(0x40), filled(0x65)));
}

}  // namespace
}  // namespace qorvat::testing
