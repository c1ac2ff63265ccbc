// The friend knock arm and the consent an add finds waiting: a friend's knock
// is its consent once, arms the ceremony and asks for one fleet push; a knock
// from someone not added yet is remembered with its signer, and counts at the
// add only when that signer is one of the added contact's devices.

#include "base/testing/bytes.hpp"
#include "ceremony_pair_fixture.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using network::status::FriendKnockReceived;
using types::Id32;

class KnockArm : public CeremonyPair {
 protected:
  // a's knock at b: the token of the two identities, signed by a's device.
  FriendKnockReceived knock_from_a() const {
    const Id32 parties[] = {a.party, b.party};
    return FriendKnockReceived{a.addr, types::conversation_token(parties), a.device};
  }
};

TEST_F(KnockArm, AFriendsKnockSetsConsentOnceArmsTheCeremonyAndAsksForOnePush) {
  types::Contact& c = b.peer();
  c.consent = false;
  const ui::StatusCall first = deliver(b, std::vector<FriendKnockReceived>{knock_from_a(), knock_from_a()});
  EXPECT_TRUE(c.consent);
  EXPECT_TRUE(first.fleet_push_wanted);
  EXPECT_EQ(b.keygens, std::vector<Id32>{c.id}) << "one key generation, the second knock finds it in flight";
  EXPECT_EQ(log_lines_starting("CONSENT: mutual add confirmed").size(), 1u);
  ASSERT_TRUE(stored(b));
  EXPECT_TRUE(stored(b)->consent);
  EXPECT_TRUE(b.app->early_knocks.empty());

  // Consent stands, our offer went out: a knock means they lack it.
  c.round.keypairs = keypairs(2);
  c.round.offer_sent = true;
  const ui::StatusCall again = deliver(b, knock_from_a());
  EXPECT_FALSE(c.round.offer_sent);
  EXPECT_FALSE(again.fleet_push_wanted);
  EXPECT_EQ(b.keygens.size(), 1u);
  EXPECT_EQ(log_lines_starting("CONSENT: ").size(), 2u);
}

TEST_F(KnockArm, AKnockFromADeviceTheFriendDoesNotHoldChangesNothing) {
  b.peer().consent = false;
  FriendKnockReceived u = knock_from_a();
  u.signer = filled(0x71);
  const ui::StatusCall call = deliver(b, u);
  EXPECT_FALSE(b.peer().consent);
  EXPECT_FALSE(call.fleet_push_wanted);
  EXPECT_TRUE(b.app->early_knocks.empty());
}

// A token numbered `n`, distinct for every n.
Id32 numbered(std::size_t n) {
  Id32 t = filled(0x70);
  t[0] = static_cast<std::uint8_t>(n);
  t[1] = static_cast<std::uint8_t>(n >> 8);
  return t;
}

TEST_F(KnockArm, UnknownKnocksAreKeptOncePerSignerAndAFloodCannotPushTheFirstOut) {
  // A token only a sibling matches is unknown too.
  b.peer().sibling = true;
  deliver(b, std::vector<FriendKnockReceived>{knock_from_a(), knock_from_a()});
  ASSERT_EQ(b.app->early_knocks.size(), 1u);
  EXPECT_EQ(b.app->early_knocks[0], (ui::EarlyKnock{knock_from_a().tok, a.device}));
  std::vector<FriendKnockReceived> flood;
  for (std::size_t i = 0; i < ui::kEarlyKnockCap + 50; ++i) flood.push_back(FriendKnockReceived{a.addr, numbered(i), filled(0x70)});
  clock.advance(ui::kEarlyKnockLife / 2);
  deliver(b, flood);
  ASSERT_EQ(b.app->early_knocks.size(), ui::kEarlyKnockCap);
  EXPECT_EQ(b.app->early_knocks.front(), (ui::EarlyKnock{knock_from_a().tok, a.device})) << "the flood evicted it";
  EXPECT_EQ(b.app->early_knocks.back().token, numbered(ui::kEarlyKnockCap - 2));
  EXPECT_EQ(log_lines_starting("CONSENT: early knocks full").size(), 1u);
  // At the end of its life the first knock leaves, and a new one finds room.
  clock.advance(ui::kEarlyKnockLife / 2);
  deliver(b, FriendKnockReceived{a.addr, numbered(5000), filled(0x71)});
  ASSERT_EQ(b.app->early_knocks.size(), ui::kEarlyKnockCap);
  EXPECT_EQ(b.app->early_knocks.front().token, numbered(0));
  EXPECT_EQ(b.app->early_knocks.back().token, numbered(5000));
}

TEST_F(KnockArm, AnEarlyKnockCountsAtTheAddOnlyWhenItsSignerIsTheAddedContactsDevice) {
  struct Case {
    const char* name;
    std::vector<Id32> signers;  // who knocked before the add
    bool consent;
  };
  const std::vector<Case> cases = {
      {"the contact's own device", {filled(0)}, true},
      {"a planted knock", {filled(0x71)}, false},
      {"a planted knock, then the contact's own", {filled(0x71), filled(0)}, true},
      {"no knock", {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    const types::Contact added = b.peer();
    b.app->contacts.clear();
    for (Id32 signer : k.signers) {
      if (signer == filled(0)) signer = a.device;
      deliver(b, FriendKnockReceived{a.addr, knock_from_a().tok, signer});
    }
    b.app->contacts.push_back(added);
    b.app->contacts[0].consent = false;
    EXPECT_EQ(ui::consent_on_add(*b.app, 0), k.consent);
    EXPECT_EQ(b.app->contacts[0].consent, k.consent);
    EXPECT_TRUE(b.app->early_knocks.empty()) << "the add consumes the token's knocks";
  }
}

}  // namespace
}  // namespace qorvat::testing
